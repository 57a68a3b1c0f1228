// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/alphabeta.h"

#include <cmath>

#include "board/position.h"
#include "search/full/evaluate.h"
#include "search/full/history.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/picker.h"
#include "search/full/quiesce.h"
#include "search/full/rules.h"
#include "search/search_state.h"
#include "search/transposition.h"

// ln(depth) ln(moves) 1024 / kLmrDivisor, by depth and legal move count.
static int lmrTable[kMaxPly + 1][kMaxMoves + 1];
[[maybe_unused]] static const bool lmrTableReady = [] {
  // A logarithm a count, not one an entry: this runs at every start.
  double logs[kMaxMoves + 1] = {0};
  for (int n = 1; n <= kMaxMoves; n++) logs[n] = std::log(n);
  static_assert(kMaxPly <= kMaxMoves, "depths index the same logarithms");
  for (int d = 1; d <= kMaxPly; d++)
    for (int m = 1; m <= kMaxMoves; m++) lmrTable[d][m] = int(logs[d] * logs[m] * 1024 / kLmrDivisor);
  return true;
}();

int FullAlphaBeta(int alpha, int beta, int depth, int noNull) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  // Step 1. Check the clock; an aborted search's scores are never used. At the horizon the
  // capture search takes over.
  if (SearchAborted(w)) return 0;
  if (depth <= 0) return FullQuiesce(alpha, beta);
  w.nodeCount++;
  NoteMoveMade();
  ClearPv(w, pos.ply);
  if (pos.ply > w.selDepth) w.selDepth = pos.ply;

  // Step 2. A repetition or the move limit ends the line; so does the deepest ply. No line from
  // here can beat a mate already found nearer the root: the window shrinks to the mates still
  // possible.
  const int ruleScore = FullRuleScore();
  if (ruleScore != kNoScore) return ruleScore;
  if (pos.ply == kMaxPly) return EvaluateFull();
  if (alpha < pos.ply - kMateScore) alpha = pos.ply - kMateScore;
  if (beta > kMateScore - pos.ply - 1) beta = kMateScore - pos.ply - 1;
  if (alpha >= beta) return alpha;
  const bool pvNode = beta - alpha > 1;
  // Set while this node is searched again without the table's move (step 7).
  const Move excluded = PlyAt(w.fullHistory, pos.ply).excluded;

  // Step 3. Probe the table: a usable score ends the node off the principal line (on it the
  // node is searched, so that the line is whole); its move is tried first either way. The
  // entry is the full node's, not one without a move.
  int hashMove;
  int s = TtProbe(alpha, beta, depth, hashMove, true);
  if (s != kNoScore && !pvNode && !excluded) return s;

  const bool inCheck = pos.records[pos.recordCount - 1].inCheck;
  const int ownSum = pos.side == kRed ? pos.redSum : pos.blackSum;
  int staticScore = kNoScore;
  // Improving: the static score is above that of two plies before (the same side to move),
  // or four when that node was in check. A node that improves is pruned less, one that does
  // not is reduced more.
  bool improving = false;
  if (!inCheck) {
    staticScore = EvaluateFull();
    int before = PlyAt(w.fullHistory, pos.ply - 2).staticScore;
    if (before == kNoScore && pos.ply >= 4) before = PlyAt(w.fullHistory, pos.ply - 4).staticScore;
    improving = before != kNoScore && staticScore > before;
  }
  PlyAt(w.fullHistory, pos.ply).staticScore = staticScore;
  if (!inCheck) {
    // Step 4. Reverse futility: off the principal line, far above beta near the horizon, the
    // node is taken to hold.
    if (!pvNode && depth <= kReverseFutilityDepth && beta < kMateBound && beta > -kMateBound &&
        staticScore - kReverseFutilityMargin * (depth - improving) >= beta)
      return staticScore;

    // Step 5. Null move: if passing still fails high, so would a real move. Tried only from at
    // or above beta, off the principal line, not twice in a row and not with little material
    // left; reduced more the deeper the node and the further the score stands above beta, and
    // checked by a search of its own at great depth, where a side that must not move (rare,
    // but real in end games) would cost the most.
    if (!pvNode && !noNull && ownSum > kFullNullMinMaterial && staticScore >= beta && beta > -kMateBound) {
      const int above = (staticScore - beta) / kNullScoreStep;
      const int r = 3 + depth / 4 + (above < 2 ? above : 2);
      PlayNullMove(pos);
      if (depth - 1 - r > 0) TtPrefetch(pos.key.slotKey);
      int v = -FullAlphaBeta(-beta, 1 - beta, depth - 1 - r, 1);
      TakeBackNullMove(pos);
      if (w.searchAborted) return 0;
      if (v >= beta) {
        // A mate found after passing proves nothing.
        if (v >= kMateBound) v = beta;
        if (depth < kNullVerifyDepth) return v;
        if (FullAlphaBeta(beta - 1, beta, depth - 1 - r, 1) >= beta) return v;
      }
    }
  }

  // Step 6. The moves, in the picker's stages: hash move, good captures, killers and the
  // counter move, quiet moves by their histories, bad captures.
  FullMovePicker picker;
  StartFullPicker(picker, hashMove);
  int best = -kMateScore, bound = kBoundUpper;
  Move bestMove = 0;
  // Late quiet moves are searched shallower first; legal counts them.
  const bool mayReduce = depth >= kLmrMinDepth && !inCheck;
  int legal = 0;
  // The moves searched that were not best, debited in their histories once one is.
  Move quietsTried[kMaxMoves], capturesTried[kMaxMoves];
  int quietCount = 0, captureCount = 0;
  // Near the horizon, off the principal line, quiet moves that do not give check are passed
  // over once enough moves have been tried, or when the static score is so far below alpha that
  // a quiet move would not lift it.
  const bool mayPrune = !pvNode && !inCheck && depth <= kMoveCountPruneDepth;
  const bool futile = mayPrune && depth <= kFutilityDepth && staticScore + kFutilityBase + kFutilityMargin * depth <= alpha;

  for (Move m; (m = NextFullMove(picker)) != 0;) {
    if (m == excluded) continue;
    const bool quiet = pos.squares[MoveTo(m)] == 0;

    // Step 7. Singular extension and multi-cut: when the table holds a lower bound for this
    // node from nearly this depth, the node is searched again shallower without the table's
    // move, in a null window a margin below the entry's score. If nothing else gets there the
    // move is the only good one and is searched a ply deeper; if the window itself lies at or
    // above beta, several moves hold and the node is cut; if the entry alone clears beta, the
    // move is searched a ply shallower.
    int extension = 0;
    if (m == hashMove && !excluded && depth >= kSingularDepth && pos.ply < 2 * w.rootDepth) {
      TtFields entry;
      if (TtFind(entry) && entry.move == m && (entry.bound & kBoundLower) && entry.depth >= depth - 3 &&
          entry.score > -kMateBound && entry.score < kMateBound) {
        const int singularBeta = entry.score - kSingularMargin * depth;
        PlyAt(w.fullHistory, pos.ply).excluded = m;
        const int v = FullAlphaBeta(singularBeta - 1, singularBeta, (depth - 1) / 2, 1);
        PlyAt(w.fullHistory, pos.ply).excluded = 0;
        if (w.searchAborted) return 0;
        if (v < singularBeta)
          extension = 1;
        else if (singularBeta >= beta)
          return singularBeta;
        else if (entry.score >= beta)
          extension = -1;
      }
    }

    // The killers and the counter move were good elsewhere at this ply: they are neither pruned
    // nor reduced.
    const bool special = m == picker.hashMove || m == picker.killer1 || m == picker.killer2 || m == picker.counterMove;
    // Read before the move is made: the piece still stands on its source.
    const int history = quiet ? QuietScore(m) : 0;
    if (!PlayMove(pos, m)) continue;
    // A child above the horizon probes the table first thing; a capture search never does.
    if (depth > 1) TtPrefetch(pos.key.slotKey);
    NetPrefetchScore(w.net, pos.key.slotKey);
    legal++;
    // Check extension: a move that gives check costs no depth.
    const bool givesCheck = pos.records[pos.recordCount - 1].inCheck;

    // Step 8. Futility and move-count pruning of quiet moves.
    if (mayPrune && quiet && !givesCheck && best > -kMateBound && !special &&
        (futile || legal > kMoveCountBase + depth * depth)) {
      TakeBackMove(pos);
      continue;
    }
    // Futility by the depth the move would be searched to once reduced: off the principal line a
    // quiet move that gives no check is passed over when the static score, a margin a ply of that
    // depth and its history cannot lift it to alpha. Never once alpha is a mate: no static score
    // reaches one, and a shorter mate behind a quiet move would be lost.
    if (!pvNode && !inCheck && quiet && !givesCheck && !special && best > -kMateBound && alpha < kMateBound && depth < kMaxPly) {
      const int lmrDepth = depth - 1 - lmrTable[depth][legal < kMaxMoves ? legal : kMaxMoves] / 1024;
      if (lmrDepth <= kLmrFutilityDepth &&
          staticScore + kLmrFutilityBase + kLmrFutilityMargin * (lmrDepth > 0 ? lmrDepth : 0) + history / 256 <= alpha) {
        TakeBackMove(pos);
        continue;
      }
    }
    int newDepth = depth - 1 + (givesCheck ? 1 : extension);

    // Step 9. The first legal move gets the full window; the rest a null window, late quiet
    // ones reduced by the table, their history and the node's trend, searched again unreduced
    // and then in full when they beat alpha.
    if (best == -kMateScore) {
      s = -FullAlphaBeta(-beta, -alpha, newDepth, 0);
    } else {
      int reduction = 0;
      if (mayReduce && quiet && !givesCheck && legal > kLmrMinMoves + pvNode) {
        int r = kLmrBase + lmrTable[depth < kMaxPly ? depth : kMaxPly][legal < kMaxMoves ? legal : kMaxMoves];
        r += improving ? 0 : 1024;
        r -= pvNode ? 1024 : 0;
        r -= special ? 1024 : 0;
        r -= history / kLmrHistoryDivisor;
        reduction = r > 0 ? r / 1024 : 0;
        if (reduction > newDepth - 1) reduction = newDepth - 1 > 0 ? newDepth - 1 : 0;
      }
      s = -FullAlphaBeta(-alpha - 1, -alpha, newDepth - reduction, 0);
      if (reduction && s > alpha) s = -FullAlphaBeta(-alpha - 1, -alpha, newDepth, 0);
      if (s > alpha && s < beta) s = -FullAlphaBeta(-beta, -alpha, newDepth, 0);
    }
    TakeBackMove(pos);
    // A stopped search's scores mean nothing: nothing is stored or credited by them.
    if (w.searchAborted) return 0;
    if (quiet && quietCount < kMaxMoves) quietsTried[quietCount++] = m;
    if (!quiet && captureCount < kMaxMoves) capturesTried[captureCount++] = m;
    if (s <= best) continue;
    best = s;
    if (s >= beta) {
      bound = kBoundLower;
      bestMove = m;
      // On the principal line a window cut down to the nearest mate fails high on that mate:
      // its move still ends the line.
      if (pvNode) SetPv(w, pos.ply, m);
      break;
    }
    if (s > alpha) {
      alpha = s;
      bound = kBoundExact;
      bestMove = m;
      SetPv(w, pos.ply, m);
    }
  }

  // Step 10. No legal move: mated (stalemate loses too); without the table's move, below the
  // window. Otherwise store the result (a node without a move is not the node) and credit the
  // best move.
  if (best == -kMateScore) return excluded ? alpha : pos.ply - kMateScore;
  if (!excluded) TtStore(bound, best, depth, bestMove);
  if (bestMove) RecordFullBestMove(bestMove, depth, quietsTried, quietCount, capturesTried, captureCount);
  return best;
}
