// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/reply.h"

#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/classic/evaluate.h"
#include "search/root_moves.h"
#include "search/transposition.h"
#include "search/worker.h"

// A move the side to move may play in the global position.
static bool Playable(Move mv) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (!mv || !IsPseudoLegal(pos, mv) || !PlayMove(pos, mv)) return false;
  TakeBackMove(pos);
  return true;
}

Move ExpectedReply() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (w.rootPvLength >= 2 && w.rootPv[0] == w.rootBestMove && Playable(w.rootPv[1])) return w.rootPv[1];
  // The line stopped at the move (a short search, a book move): the table often knows more.
  int tableMove;
  TtProbe(-kMateScore, kMateScore, kMaxPly, tableMove);
  if (Playable(tableMove)) return tableMove;
  if (BookCount) {
    int weights[kBookMaxCandidates];
    Move bookMoves[kBookMaxCandidates];
    const int count = GatherBookMoves(pos, bookMoves, weights);
    Move best = 0;
    for (int i = 0, top = -1; i < count; i++)
      if (weights[i] > top && Playable(bookMoves[i])) top = weights[i], best = bookMoves[i];
    if (best) return best;
  }
  // The reply that stands best on the values alone after it is made.
  int list[kMaxMoves];
  const int n = ListMoves(pos, list, 0);
  Move best = 0;
  int bestScore = -kMateScore - 1;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, list[i])) continue;
    const int score = -StaticScore();
    TakeBackMove(pos);
    if (score > bestScore) bestScore = score, best = list[i];
  }
  return best;
}

Move SearchLineReply() {
  const SearchWorker& w = mainWorker;
  return w.rootPvLength >= 2 && w.rootPv[0] == w.rootBestMove ? w.rootPv[1] : 0;
}
