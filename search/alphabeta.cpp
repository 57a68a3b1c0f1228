/*
 * Scores the shared global position by recursive negamax, negating and swapping the window for
 * each child and negating its result. Cheap exits come first, then a null-move try, then the move
 * loop. Each accepted move is taken back before its score is used, so callers find the position
 * unchanged.
 */
#include "search/alphabeta.h"

#include "board/position.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/transposition.h"

int AlphaBeta(int alpha, int beta, int depth, int noNull) {
  if (SearchAborted()) return 0;
  if (depth <= 0) return Quiesce(alpha, beta);
  nodeCount++;
  int flags = RepetitionFlags(1);
  if (flags) return RepetitionScore(flags);
  if (position.ply == kMaxPly) return StaticScore();

  int hashMove;
  int s = TtProbe(alpha, beta, depth, hashMove);
  if (s > -kMateScore) return s;

  const bool inCheck = position.records[position.recordCount - 1].inCheck;
  const int ownSum = position.side == kRed ? position.redSum : position.blackSum;
  if (!noNull && !inCheck && ownSum > kNullMinMaterial) {
    PlayNullMove(position);
    int v = -AlphaBeta(-beta, 1 - beta, depth - 3, 1);
    TakeBackNullMove(position);
    if (v >= beta) return v;
  }

  MovePicker picker;
  picker.hashMove = hashMove;
  picker.killer1 = killerMoves[position.ply][0];
  picker.killer2 = killerMoves[position.ply][1];
  picker.phase = 0;
  int best = -kMateScore, bound = kBoundUpper;
  Move bestMove = 0;

  for (Move m; (m = NextMove(picker)) != 0;) {
    if (!PlayMove(position, m)) continue;
    int newDepth = position.records[position.recordCount - 1].inCheck ? depth : depth - 1;
    if (best == -kMateScore) {
      s = -AlphaBeta(-beta, -alpha, newDepth, 0);
    } else {
      // With alpha 20 and beta 60 this asks only whether the move beats 20: 35 is searched again,
      // 70 goes straight to the cutoff.
      s = -AlphaBeta(-alpha - 1, -alpha, newDepth, 0);
      if (s > alpha && s < beta) s = -AlphaBeta(-beta, -alpha, newDepth, 0);
    }
    TakeBackMove(position);
    if (s <= best) continue;
    best = s;
    if (s >= beta) {
      bound = kBoundLower;
      bestMove = m;
      break;
    }
    // If no score gets past alpha, bestMove stays 0 and neither history nor killers change.
    if (s > alpha) {
      alpha = s;
      bound = kBoundExact;
      bestMove = m;
    }
  }

  // Adding ply makes a loss at ply 2 worse than one at ply 4, so quicker mates are preferred.
  if (best == -kMateScore) return position.ply - kMateScore;
  TtStore(bound, best, depth, bestMove);
  if (bestMove) {
    historyScore[bestMove] += depth * depth;
    int* killers = killerMoves[position.ply];
    // Keeps the two killers different.
    if (killers[0] != bestMove) {
      killers[1] = killers[0];
      killers[0] = bestMove;
    }
  }
  return best;
}
