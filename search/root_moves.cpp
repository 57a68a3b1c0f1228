// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/root_moves.h"

// Keeps each thread's best root move and line, beside one exclusion list that the threads share.
__thread Move rootBestMove;
__thread Move rootPv[kMaxPly];
__thread int rootPvLength;
Move excludedMoves[kMaxMoves];
int excludedMoveCount;

bool Excluded(Move mv) {
  for (int i = 0; i < excludedMoveCount; i++)
    if (excludedMoves[i] == mv) return true;
  return false;
}

void SetRootLine(Move mv) {
  rootPv[0] = mv;
  // Row 1 must still hold the line from mv's own search; searching another root move overwrites
  // it.
  rootPvLength = 1 + pvLength[1];
  for (int i = 0; i < pvLength[1]; i++) rootPv[i + 1] = pvMoves[1][i];
}
