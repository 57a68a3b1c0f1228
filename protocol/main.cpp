#include "protocol/command_loop.h"

int main() {
  StartEngine();
  RunCommandLoop();
  return 0;
}
