#include "protocol/engine_turn.h"

#include <cstdio>

#include "board/game.h"
#include "protocol/command_loop.h"
#include "search/root.h"

int MoveBudget(int toGo, int leftMs, int incMs) {
  int64_t n = toGo < 1 ? 40 : toGo;
  int64_t budget = ((n - 1) * incMs + leftMs) / (2 * (n + 7));
  return budget < 0 ? 0 : int(budget);
}

uint32_t AbortLimit(int leftMs) {
  return leftMs > 0 ? uint32_t(leftMs / 2) : UINT32_MAX;
}

// The clock is kept within about eleven days either way so no sum can overflow.
static int ClampClock(int64_t ms) {
  const int64_t limit = 1000000000;
  return int(ms > limit ? limit : ms < -limit ? -limit : ms);
}

void ChargeClock(uint32_t elapsedMs) {
  int t = ClampClock(int64_t(timeLeftMs) - elapsedMs + incrementMs);
  if (movesToGo != 1) {
    if (movesToGo > -1000000000) movesToGo--;
    timeLeftMs = t;
  } else {
    movesToGo = movesPerPeriod;
    timeLeftMs = movesPerPeriod == 1 ? baseTimeMs : ClampClock(int64_t(t) + baseTimeMs);
  }
}

void PlayEngineTurn() {
  // A move the game cannot keep is not made: the engine stops thinking instead.
  if (GameIsFull()) {
    printf("Error (game too long, %d moves): go\n", kMaxGamePlies);
    engineColour = 0;
    return;
  }
  const uint32_t start = GetTickCount();
  moveTimeLimit = uint32_t(MoveBudget(movesToGo, timeLeftMs, incrementMs));
  moveAbortLimit = AbortLimit(timeLeftMs);
  nodeCount = 0;
  const char* text = ThinkMove();
  if (!text) {
    printf("resign\n");
    engineColour = 0;
    return;
  }
  turnColour = 3 - turnColour;
  printf("move %s\n", text);
  ChargeClock(GetTickCount() - start);
}
