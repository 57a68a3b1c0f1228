// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/root.h"

#include <cstring>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/style.h"
#include "search/transposition.h"

// The book's move, unless the board refuses it or it leads into a position seen three times.
static bool BookMoveFits(Move mv) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (!mv || Excluded(mv) || !PlayMove(pos, mv)) return false;
  int flags = RepetitionFlags(3);
  TakeBackMove(pos);
  return flags == 0;
}

// The last legal move in list order, or 0: the move played when it is the only one, and the
// first iteration's hash move otherwise.
static Move LastLegalMove() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int moves[kMaxMoves];
  for (int i = ListMoves(pos, moves, 0) - 1; i >= 0; i--) {
    if (Excluded(moves[i]) || !PlayMove(pos, moves[i])) continue;
    TakeBackMove(pos);
    return moves[i];
  }
  return 0;
}

// The table holds nothing since the last clear: the next search that wants it empty need not
// clear it again.
static bool tableFresh;

void ClearTableBetweenMoves() {
  if (tableKept || StyleInForce().keepsTable || tableFresh) return;
  TtClear();
  tableFresh = true;
}

void NoteTableCleared() { tableFresh = true; }

int Think(int makeMove) {
  // The main thread's worker: its board is the game's.
  SearchWorker& w = mainWorker;
  BoardState& pos = *w.board;
  // The style is chosen here, once, for the whole search: its iterations, the search the skill
  // levels score root moves with, where the clock cuts it and whether the table is kept.
  const SearchStyle& style = ChooseStyle();
  // A clear a search must still do (a large table takes tens of milliseconds) is its own time.
  const uint32_t start = GetTickCount();
  // Every move starts from empty tables (the worker's reset below), so a move depends only on
  // the game, unless the table is to be kept (the full style always keeps it).
  if (tableKept || style.keepsTable)
    TtNewSearch();
  else if (!tableFresh)
    TtClear();
  tableFresh = false;
  TrimGameRecords();
  pos.ply = 0;
  searchRoot = pos;
  ResetWorkerForSearch(w, pos);
  rootMoveTotal = 0;
  ArmSearchAbort(start, style.abortPolicy);

  // A fitting book move is played unsearched; with no legal move there is nothing to play, with
  // one there is nothing to search. Analysis searches whatever there is.
  const bool analysing = w.searchLimits.infinite != 0;
  int maxDepth = w.searchLimits.depth < 1 ? 1 : w.searchLimits.depth > kMaxPly ? kMaxPly : w.searchLimits.depth;
  maxDepth = SkillStartSearch(maxDepth);
  w.rootBestMove = bookMovesEnabled && BookCount && !analysing ? PickBookMove() : 0;
  if (!BookMoveFits(w.rootBestMove)) {
    int legal = CountLegalMoves(pos);
    for (int i = 0; i < excludedMoveCount; i++)
      if (IsPseudoLegal(pos, excludedMoves[i]) && PlayMove(pos, excludedMoves[i])) {
        TakeBackMove(pos);
        legal--;
      }
    rootMoveTotal = legal;
    w.rootBestMove = legal ? LastLegalMove() : 0;
    if (legal > 1 || (legal == 1 && analysing)) {
      // The helpers go on past a depth asked for until the main thread is done with it: one
      // that finished early would sit idle.
      if (multiPvLines > 1)
        MultiPvIterations(style, start, maxDepth, legal);
      else
        style.iterations(start, maxDepth, kMaxPly);
    }
    if (legal > 1 && !w.searchAborted)
      w.rootBestMove = SkillChooseMove(w.rootBestMove, w.rootDepth, style.nodeSearch, style.skillRandom);
  }
  // A search with no end of its own waits, done, until it is stopped or its ponder move comes.
  while (!SearchTimed() && !searchStop && searchListener) searchListener(1);
  DisarmSearchAbort();
  if (searchStop == kStopAndDrop) return kThinkDropped;
  if (!w.rootBestMove) return kThinkNoMove;
  if (makeMove) PlayMove(pos, w.rootBestMove);
  return kThinkMoved;
}

const char* ThinkMove() { return Think(1) == kThinkMoved ? MoveToText(mainWorker.rootBestMove) : nullptr; }

const char* ThinkMoveToDepth(int maxDepth) {
  SearchWorker& w = mainWorker;
  const int saved = w.searchLimits.depth;
  w.searchLimits.depth = maxDepth;
  const char* text = ThinkMove();
  w.searchLimits.depth = saved;
  return text;
}
