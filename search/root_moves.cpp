// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/root_moves.h"

Move excludedMoves[kMaxMoves];
int excludedMoveCount;

bool Excluded(Move mv) {
  for (int i = 0; i < excludedMoveCount; i++)
    if (excludedMoves[i] == mv) return true;
  return false;
}

void SetRootLine(SearchWorker& w, Move mv) {
  w.rootPv[0] = mv;
  w.rootPvLength = 1 + w.pvLength[1];
  for (int i = 0; i < w.pvLength[1]; i++) w.rootPv[i + 1] = w.pvMoves[1][i];
}
