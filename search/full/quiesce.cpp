// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/quiesce.h"

#include "board/position.h"
#include "search/full/evaluate.h"
#include "search/full/history.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/picker.h"
#include "search/full/rules.h"
#include "search/full/see.h"
#include "search/ordering.h"
#include "search/search_state.h"
#include "search/transposition.h"

int FullQuiesce(int alpha, int beta) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  // Check the clock, then end the line at a repetition, the move limit or the deepest ply.
  if (SearchAborted(w)) return 0;
  ClearPv(w, pos.ply);
  const int ruleScore = FullRuleScore();
  if (ruleScore != kNoScore) return ruleScore;
  w.nodeCount++;
  if (pos.ply > w.selDepth) w.selDepth = pos.ply;
  if (pos.ply == kMaxPly) return EvaluateFull();

  int best = -kMateScore;
  int moves[kMaxMoves];
  int count;
  // Captures that cannot lift the score to alpha even if the piece is won outright, and
  // captures that lose material by the exchange, are passed over; never when in check.
  bool prune = false;
  int standPat = 0;
  // In check every move is tried, and there is no standing pat; otherwise the side to move may
  // stand on the evaluation and tries captures only, the biggest gain first.
  if (pos.records[pos.recordCount - 1].inCheck) {
    count = ListEvasions(pos, moves);
    SortFullByHistory(moves, count);
  } else {
    int s = EvaluateFullWithin(alpha, beta);
    best = s;
    if (s >= beta) return s;
    if (s > alpha) alpha = s;
    count = ListMoves(pos, moves, 1);
    SortByGain(moves, count);
    prune = true;
    standPat = s;
  }

  for (int i = 0; i < count; i++) {
    if (prune) {
      const int victim = SeeValue(pos.squares[MoveTo(moves[i])]);
      if (standPat + victim + kDeltaMargin <= alpha) continue;
      if (victim < SeeValue(pos.squares[MoveFrom(moves[i])]) && See(moves[i]) < 0) continue;
    }
    if (!PlayMove(pos, moves[i])) continue;
    NetPrefetchScore(w.net, pos.key.slotKey);
    int s = -FullQuiesce(-beta, -alpha);
    TakeBackMove(pos);
    if (s > best) {
      best = s;
      if (s >= beta) return s;
      // The captures (or evasions) that raise alpha end the principal line, a mate's last move
      // among them.
      if (s > alpha) {
        alpha = s;
        SetPv(w, pos.ply, moves[i]);
      }
    }
  }
  // Only in check can no move have been legal: mated.
  return best == -kMateScore ? pos.ply - kMateScore : best;
}
