// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/iterations.h"

#include <cstdlib>

#include "board/position.h"
#include "search/classic/alphabeta.h"
#include "search/classic/picker.h"
#include "search/report.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/transposition.h"

// One pass over the root moves at depth. Returns the pass's best score, perturbed as below.
// reported is set when the best line came, and was shown, mid-pass.
static int SearchRootMoves(int depth, uint32_t start, bool& reported) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int best = -kMateScore;
  reported = false;
  w.rootMovesDone = 0;
  MovePicker picker;
  StartMovePicker(picker, w.rootBestMove);
  for (Move m; (m = NextMove(picker)) != 0;) {
    if (Excluded(m) || !PlayMove(pos, m)) continue;
    w.rootMoveNow = m;
    int newDepth = pos.records[pos.recordCount - 1].inCheck ? depth : depth - 1;
    // The first move gets the whole window; the rest must beat the best in a null window
    // first. Null moves are kept out right below the root.
    int s;
    if (best == -kMateScore) {
      s = -AlphaBeta(-kMateScore, kMateScore, newDepth, 1);
    } else {
      s = -AlphaBeta(-best - 1, -best, newDepth, 0);
      if (s > best && s < kMateScore) s = -AlphaBeta(-kMateScore, -best, newDepth, 1);
    }
    TakeBackMove(pos);
    // The unfinished move's score means nothing; rootBestMove is still a finished one.
    if (w.searchAborted) return best;
    w.rootMovesDone++;
    if (s <= best) continue;
    best = s;
    w.rootBestMove = m;
    reported = false;
    SetRootLine(w, m);
    // A little noise between equal moves keeps the engine from playing one game forever.
    if (s > -kMateBound && s < kMateBound) {
      int r1 = rand(), r2 = rand();
      best += r1 % 8 - r2 % 8;
    }
    // In a long iteration a new best move is shown as soon as it is found.
    if (w.rootMovesDone > 1 && GetTickCount() - start > kNewBestReportMs) {
      ReportRootLine(depth, best, start);
      reported = true;
    }
  }
  return best;
}

void ClassicIterations(uint32_t start, int maxDepth) {
  SearchWorker& w = ThisWorker();
  for (int depth = 1; depth <= maxDepth; depth++) {
    w.rootDepth = depth;
    bool reported;
    const int best = SearchRootMoves(depth, start, reported);
    if (w.searchAborted) return;
    TtStore(kBoundExact, best, depth, w.rootBestMove);
    RecordGoodMove(w.rootBestMove, depth);
    if (!reported) ReportRootLine(depth, best, start);
    // A mate found either way will not change with more depth.
    if (best > kMateBound || best < -kMateBound) return;
    // A weakened level begins no iteration once its nodes are spent.
    if (SkillNodesSpent()) return;
    // Time is checked between iterations only; the abort guards against a runaway one.
    if (SearchTimed() && GetTickCount() - start > moveTimeLimit) return;
  }
}
