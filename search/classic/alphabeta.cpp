// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/alphabeta.h"

#include "board/position.h"
#include "search/classic/evaluate.h"
#include "search/classic/picker.h"
#include "search/classic/quiesce.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/transposition.h"

int AlphaBeta(int alpha, int beta, int depth, int noNull) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  // Step 1. Check the clock; an aborted search's scores are never used. At the horizon the
  // capture search takes over.
  if (SearchAborted(w)) return 0;
  if (depth <= 0) return Quiesce(alpha, beta);
  w.nodeCount++;
  ClearPv(w, pos.ply);
  if (pos.ply > w.selDepth) w.selDepth = pos.ply;

  // Step 2. A repetition ends the line; so does the deepest ply.
  int flags = RepetitionFlags(1);
  if (flags) return RepetitionScore(flags);
  if (pos.ply == kMaxPly) return StaticScore();

  // Step 3. Probe the table: a usable score ends the node, its move is tried first either way.
  int hashMove;
  int s = TtProbe(alpha, beta, depth, hashMove);
  if (s != kNoScore) return s;

  // Step 4. Null move: if passing still fails high, so would a real move. Not in check, not
  // twice in a row, and not with little material left, where passing may be the only good move.
  const bool inCheck = pos.records[pos.recordCount - 1].inCheck;
  const int ownSum = pos.side == kRed ? pos.redSum : pos.blackSum;
  if (!noNull && !inCheck && ownSum > kNullMinMaterial) {
    PlayNullMove(pos);
    int v = -AlphaBeta(-beta, 1 - beta, depth - 3, 1);
    TakeBackNullMove(pos);
    if (v >= beta) return v;
  }

  // Step 5. The moves, hash move and killers first.
  MovePicker picker;
  StartMovePicker(picker, hashMove);
  int best = -kMateScore, bound = kBoundUpper;
  Move bestMove = 0;
  for (Move m; (m = NextMove(picker)) != 0;) {
    if (!PlayMove(pos, m)) continue;
    // Check extension: a move that gives check costs no depth.
    const bool givesCheck = pos.records[pos.recordCount - 1].inCheck;
    int newDepth = givesCheck ? depth : depth - 1;
    // The first legal move gets the full window; the rest a null window, searched again in full
    // when they beat alpha.
    if (best == -kMateScore) {
      s = -AlphaBeta(-beta, -alpha, newDepth, 0);
    } else {
      s = -AlphaBeta(-alpha - 1, -alpha, newDepth, 0);
      if (s > alpha && s < beta) s = -AlphaBeta(-beta, -alpha, newDepth, 0);
    }
    TakeBackMove(pos);
    if (s <= best) continue;
    best = s;
    if (s >= beta) {
      bound = kBoundLower;
      bestMove = m;
      break;
    }
    if (s > alpha) {
      alpha = s;
      bound = kBoundExact;
      bestMove = m;
      SetPv(w, pos.ply, m);
    }
  }

  // Step 6. No legal move: mated (stalemate loses too). Otherwise store the result and credit
  // the best move.
  if (best == -kMateScore) return pos.ply - kMateScore;
  TtStore(bound, best, depth, bestMove);
  if (bestMove) RecordGoodMove(bestMove, depth);
  return best;
}
