// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/quiesce.h"

#include "board/position.h"
#include "search/classic/evaluate.h"
#include "search/classic/picker.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/transposition.h"

int Quiesce(int alpha, int beta) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  // Check the clock, then end the line at a repetition or the deepest ply.
  if (SearchAborted(w)) return 0;
  ClearPv(w, pos.ply);
  int flags = RepetitionFlags(1);
  if (flags) return RepetitionScore(flags);
  w.nodeCount++;
  if (pos.ply > w.selDepth) w.selDepth = pos.ply;
  if (pos.ply == kMaxPly) return StaticScore();

  int best = -kMateScore;
  int moves[kMaxMoves];
  int count;
  // In check every move is tried, and there is no standing pat; otherwise the side to move may
  // stand on the static score and tries captures only, the biggest gain first.
  if (pos.records[pos.recordCount - 1].inCheck) {
    count = ListEvasions(pos, moves);
    SortByHistory(moves, count);
  } else {
    int s = StaticScore();
    best = s;
    if (s >= beta) return s;
    if (s > alpha) alpha = s;
    count = ListMoves(pos, moves, 1);
    SortByGain(moves, count);
  }

  for (int i = 0; i < count; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    int s = -Quiesce(-beta, -alpha);
    TakeBackMove(pos);
    if (s > best) {
      best = s;
      if (s >= beta) return s;
      if (s > alpha) alpha = s;
    }
  }
  // Only in check can no move have been legal: mated.
  return best == -kMateScore ? pos.ply - kMateScore : best;
}
