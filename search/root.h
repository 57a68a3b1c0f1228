#pragma once
#include <cstdint>

#include "board/move.h"

extern Move rootBestMove;
extern int32_t nodeCount;
extern int postEnabled;
extern uint32_t moveTimeLimit;
// A bound on how far past moveTimeLimit a search may run before it is aborted; the engine turn
// sets it from the clock so that a runaway last iteration cannot lose on time.
extern uint32_t moveAbortLimit;

// Milliseconds since some fixed moment, wrapping at 32 bits; only differences are used.
uint32_t GetTickCount();

// Set once a search has run far past its time limit, which only hostile set-up positions (a
// board full of rooks, say) manage within one iteration; every node then returns at once and
// the root plays the best move of the work it finished.
extern int searchAborted;
void PollSearchClock();
// Polls the clock every few thousand nodes; true once the search is aborted.
inline bool SearchAborted() {
  if ((nodeCount & 4095) == 0 && !searchAborted) PollSearchClock();
  return searchAborted != 0;
}

// Chooses a move for the side to move, makes it on the global position and returns its text
// (MoveToText's buffer); null when the side to move has no legal move.
const char* ThinkMove();
// ThinkMove deepening to at most maxDepth iterations; the bench uses it with a fixed depth.
const char* ThinkMoveToDepth(int maxDepth);
// The post line printed after an iteration, formatted into buf.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int nodes, const char* move);
