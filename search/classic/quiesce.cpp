// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/quiesce.h"

#include "board/position.h"
#include "search/classic/evaluate.h"
#include "search/classic/picker.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/transposition.h"

int Quiesce(int alpha, int beta) {
  // Check the clock, then end the line at a repetition or the deepest ply.
  if (SearchAborted()) return 0;
  ClearPv(position.ply);
  int flags = RepetitionFlags(1);
  if (flags) return RepetitionScore(flags);
  nodeCount++;
  if (position.ply > selDepth) selDepth = position.ply;
  if (position.ply == kMaxPly) return StaticScore();

  int best = -kMateScore;
  int moves[kMaxMoves];
  int count;
  // In check every move is tried, and there is no standing pat; otherwise the side to move may
  // stand on the static score and tries captures only, the biggest gain first.
  if (position.records[position.recordCount - 1].inCheck) {
    count = ListEvasions(position, moves);
    SortByHistory(moves, count);
  } else {
    int s = StaticScore();
    best = s;
    if (s >= beta) return s;
    if (s > alpha) alpha = s;
    count = ListMoves(position, moves, 1);
    SortByGain(moves, count);
  }

  for (int i = 0; i < count; i++) {
    if (!PlayMove(position, moves[i])) continue;
    int s = -Quiesce(-beta, -alpha);
    TakeBackMove(position);
    if (s > best) {
      best = s;
      if (s >= beta) return s;
      if (s > alpha) alpha = s;
    }
  }
  // Only in check can no move have been legal: mated.
  return best == -kMateScore ? position.ply - kMateScore : best;
}
