#include "protocol/engine_turn.h"

#include <cstdio>

#include "protocol/command_loop.h"
#include "search/root.h"

void PlayEngineTurn() {
  const char* text = ThinkMove();
  if (!text) {
    printf("resign\n");
    engineColour = 0;
    return;
  }
  turnColour = 3 - turnColour;
  printf("move %s\n", text);
}
