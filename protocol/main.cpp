#include "protocol/front_end.h"

int main() {
  RunFrontEnd();
  return 0;
}
