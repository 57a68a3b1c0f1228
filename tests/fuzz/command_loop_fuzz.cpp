// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the GUI's side of the conversation, run step by step through the command
// loop itself; only the clock is held small before each engine turn, so that "go" and engine
// moves stay quick.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "protocol/command_loop.h"
#include "protocol/engine_state.h"
#include "protocol/input.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "tests/fuzz/fuzz_support.h"

#ifndef QUORVEX_FUZZ_BOOK
#define QUORVEX_FUZZ_BOOK ""
#endif

// Engine turns per input: enough for a few moves each way, few enough that even boards whose
// search must be cut (about a second each) stay well inside the run's time limit per input.
constexpr int kMaxEngineTurns = 8;

static int Clamp(int v, int limit) { return v > limit ? limit : v < -limit ? -limit : v; }

// Keeps the times tiny but their signs and the move counts as the input set them, so that
// overdrawn clocks and huge periods still reach the budget arithmetic.
static void HoldClockSmall() {
  GameClock clock = gameClock;
  clock.timeLeftMs = Clamp(clock.timeLeftMs, 20);
  clock.baseTimeMs = Clamp(clock.baseTimeMs, 20);
  clock.incrementMs = Clamp(clock.incrementMs, 2);
  SetClock(clock);
}

// The engine's move must be one of the side to move's legal moves on the board it had, made
// exactly; a resignation must mean there was none.
static void CheckEngineTurn(BoardState& before, bool moved) {
  if (position.recordCount < 1 || position.recordCount > kRecordStackSize) Fail("record count out of range");
  TrimRecords(before);
  int moves[kMaxMoves];
  const int n = ListMoves(before, moves, 0);
  if (!moved) {
    for (int i = 0; i < n; i++)
      if (PlayMove(before, moves[i])) Fail("resigned with a legal move");
    return;
  }
  const Move mv = position.records[position.recordCount - 1].move;
  if (!IsPseudoLegal(before, mv) || !PlayMove(before, mv)) Fail("the engine played an illegal move");
  if (memcmp(before.squares, position.squares, sizeof position.squares) || before.side != position.side ||
      before.key.slotKey != position.key.slotKey || before.key.guard2 != position.key.guard2)
    Fail("the board after the engine's move is not the board plus its move");
}

// Works in a folder of its own, laid out as the engine expects, with the real book when the
// tree has one: book moves are then part of what is exercised.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzWorkDir("quorvex-loop-fuzz");
  if (FILE* src = fopen(QUORVEX_FUZZ_BOOK, "rb")) {
    FILE* dst = fopen("BOOK.DAT", "wb");
    char buf[4096];
    size_t n;
    while (dst && (n = fread(buf, 1, sizeof buf, src)) > 0) fwrite(buf, 1, n, dst);
    if (dst) fclose(dst);
    fclose(src);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A memory file: the loop reads it through a descriptor, as it reads a pipe.
  static int fd = memfd_create("quorvex-loop-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0) return 0;
  SetInputDescriptor(fd);
  StartEngine();
  HoldClockSmall();
  int turns = 0;
  static BoardState before;
  for (;;) {
    const bool engineTurn = EngineToMove();
    if (engineTurn) {
      if (++turns > kMaxEngineTurns) break;
      HoldClockSmall();
      before = position;
    }
    const LoopStep step = RunLoopStep();
    if (step == kStepEnded) break;
    // Only a turn that ended in a move or a resignation has something to check: a game too long
    // for another move stops the engine without one, a command can drop its search, and lines
    // left by a dropped search run before the engine thinks again.
    if (engineTurn && (step == kStepMoved || step == kStepResigned)) CheckEngineTurn(before, step == kStepMoved);
  }
  SetInputDescriptor(0);
  return 0;
}
