// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/perft.h"

#include <cassert>

#include "rules/legality.h"
#include "rules/movegen.h"

uint64_t Perft(BoardState& pos, int depth) {
  if (depth <= 0) return 1;
  if (depth == 1) return uint64_t(CountLegalMoves(pos));
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  uint64_t nodes = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    // Debug builds check the incremental state after every make and take-back.
    assert(!PositionFault(pos));
    nodes += Perft(pos, depth - 1);
    TakeBackMove(pos);
    assert(!PositionFault(pos));
  }
  return nodes;
}
