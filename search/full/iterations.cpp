// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/iterations.h"

#include "board/position.h"
#include "search/full/alphabeta.h"
#include "search/full/history.h"
#include "search/full/picker.h"
#include "search/report.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/transposition.h"

// Where a pass's best score fell against its window.
enum : int { kWindowInside, kWindowLow, kWindowHigh };

// One pass over the root moves at depth within the window (alpha, beta). Returns the pass's
// best score, perturbed as below; window says whether it fell inside the window, or at or
// below alpha (rootBestMove, its line and its report are then left as they were) or at or
// above beta (the pass ends at the move that got there, rootBestMove). reported is set when the
// best line came, and was shown, mid-pass.
static int SearchRootMoves(int depth, int alpha, int beta, uint32_t start, int& window, bool& reported) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int best = -kMateScore;
  bool raised = false;
  reported = false;
  window = kWindowLow;
  w.rootMovesDone = 0;
  FullMovePicker picker;
  StartFullPicker(picker, w.rootBestMove);
  for (Move m; (m = NextFullMove(picker)) != 0;) {
    if (Excluded(m) || !PlayMove(pos, m)) continue;
    w.rootMoveNow = m;
    int newDepth = pos.records[pos.recordCount - 1].inCheck ? depth : depth - 1;
    // The first move gets the whole window; the rest must beat the best (or alpha) in a null
    // window first. Null moves are kept out right below the root.
    int s;
    if (best == -kMateScore) {
      s = -FullAlphaBeta(-beta, -alpha, newDepth, 1);
    } else {
      const int bar = best > alpha ? best : alpha;
      s = -FullAlphaBeta(-bar - 1, -bar, newDepth, 0);
      if (s > bar && s < beta) s = -FullAlphaBeta(-beta, -bar, newDepth, 1);
    }
    TakeBackMove(pos);
    // The unfinished move's score means nothing; rootBestMove is still a finished one.
    if (w.searchAborted) return best;
    w.rootMovesDone++;
    if (s <= best) continue;
    best = s;
    // Below the window a score is only a bound: the last iteration's move stays.
    if (s <= alpha) continue;
    if (m != w.rootBestMove) w.bestMoveChanges++;
    w.rootBestMove = m;
    reported = false;
    SetRootLine(w, m);
    if (s >= beta) {
      window = kWindowHigh;
      return best;
    }
    raised = true;
    // A helper adds a little noise between equal moves, so that the threads, all at one depth,
    // search apart; it stays inside the window, whose bounds mean something to the rest of the
    // pass. The main thread has none: one thread searches the same tree every time.
    if (w.index > 0 && s > -kMateBound && s < kMateBound) {
      int r1 = NextSearchRandom(w.random), r2 = NextSearchRandom(w.random);
      best += r1 % 8 - r2 % 8;
      if (best <= alpha) best = alpha + 1;
      if (best >= beta) best = beta - 1;
    }
    // In a long iteration a new best move is shown as soon as it is found.
    if (w.rootMovesDone > 1 && GetTickCount() - start > kNewBestReportMs) {
      ReportRootLine(depth, best, start);
      reported = true;
    }
  }
  if (raised) window = kWindowInside;
  return best;
}

// The stretch of moveTimeLimit after an iteration: more when the best move keeps changing
// (changes is their count, each iteration's halved in the next) or the score fell since the
// last iteration, less when the move has stayed the same for four iterations and more.
static double TimeScale(double changes, int stableIterations, int fall) {
  double scale = 1.0 + 0.7 * changes;
  if (scale > 2.0) scale = 2.0;
  if (stableIterations >= 7)
    scale *= 0.65;
  else if (stableIterations >= 4)
    scale *= 0.8;
  // A score a few units lower is the same score.
  if (fall > 4) scale *= fall >= 19 ? 1.6 : 1.0 + 0.04 * (fall - 4);
  return scale;
}

void FullIterations(uint32_t start, int maxDepth) {
  SearchWorker& w = ThisWorker();
  // A mate asked for may lie deeper than its plies: reductions shorten the lines searched.
  if (w.searchLimits.mate > 0) {
    const int reach = w.searchLimits.mate < kMaxPly / 4 ? 4 * w.searchLimits.mate + 2 : kMaxPly;
    if (maxDepth < reach) maxDepth = reach;
  }
  int lastScore = 0;
  Move lastBest = 0;
  int stableIterations = 0;
  double changes = 0;
  for (int depth = 1; depth <= maxDepth; depth++) {
    w.rootDepth = depth;
    w.bestMoveChanges = 0;

    // Step 1. The iteration's passes: in an aspiration window around the last score, widened
    // until the score falls inside.
    int alpha = -kMateScore, beta = kMateScore, delta = kAspirationDelta;
    if (depth >= kAspirationDepth && lastScore > -kMateBound && lastScore < kMateBound) {
      alpha = lastScore - delta;
      beta = lastScore + delta;
    }
    int best, window;
    bool reported;
    for (int fails = 0;;) {
      best = SearchRootMoves(depth, alpha, beta, start, window, reported);
      if (w.searchAborted) return;
      // The whole window holds every score there is: nothing left to widen.
      if (window == kWindowInside || (alpha <= -kMateScore && beta >= kMateScore)) break;
      if (delta < kMateScore) delta *= 2;
      if (window == kWindowLow) {
        beta = (alpha + beta) / 2;
        alpha = best - delta;
      } else {
        beta = best + delta;
      }
      // A mate is searched in the whole window, and so is a score that keeps escaping.
      if (++fails >= kAspirationTries || best <= -kMateBound || best >= kMateBound) alpha = -kMateScore, beta = kMateScore;
      if (alpha < -kMateScore) alpha = -kMateScore;
      if (beta > kMateScore) beta = kMateScore;
    }

    // Step 2. The iteration's result: stored, credited, reported and kept for the threads' vote.
    TtStore(kBoundExact, best, depth, w.rootBestMove);
    RecordFullGoodMove(w.rootBestMove, depth);
    if (!reported) ReportRootLine(depth, best, start);
    w.votedDepth = depth;
    w.votedScore = best;
    w.votedMove = w.rootBestMove;
    w.votedPvLength = w.rootPvLength;
    for (int i = 0; i < w.rootPvLength; i++) w.votedPv[i] = w.rootPv[i];
    // A mate found (or a game ended by rule) may have a shorter one beside it, which the pruning
    // passed over: the search deepens until no shorter one can exist, or until a mate asked for
    // is found. Analysis and pondering go on deepening.
    if (const int plies = MatePlies(best)) {
      const int moves = MateMoves(best);
      if (w.searchLimits.mate > 0 && moves > 0 && moves <= w.searchLimits.mate) return;
      if (SearchTimed() && depth >= 2 * (plies > 0 ? plies : -plies)) return;
    }
    // A weakened level begins no iteration once its nodes are spent.
    if (SkillNodesSpent()) return;

    // Step 3. The time manager: whether another iteration is worth its time.
    const uint32_t elapsed = GetTickCount() - start;
    // Iterations up to the fourth take no time worth managing and change their move at will.
    changes = changes / 2 + (depth > 4 ? w.bestMoveChanges : 0);
    stableIterations = w.rootBestMove == lastBest ? stableIterations + 1 : 0;
    const int fall = depth > 4 ? lastScore - best : 0;
    lastBest = w.rootBestMove;
    lastScore = best;
    if (!SearchTimed()) continue;
    // A move with a time of its own uses all of it: the hard limit ends it.
    if (moveTimeLimit >= moveAbortLimit) continue;
    if (double(elapsed) > double(moveTimeLimit) * TimeScale(changes, stableIterations, fall)) return;
  }
}
