// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/root.h"

#include <cstring>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/classic/alphabeta.h"
#include "search/classic/iterations.h"
#include "search/full/alphabeta.h"
#include "search/full/iterations.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/threads.h"
#include "search/transposition.h"

// The book's move, unless the board refuses it or it leads into a position seen three times.
static bool BookMoveFits(Move mv) {
  if (!mv || Excluded(mv) || !PlayMove(position, mv)) return false;
  int flags = RepetitionFlags(3);
  TakeBackMove(position);
  return flags == 0;
}

// The last legal move in list order, or 0: the move played when it is the only one, and the
// first iteration's hash move otherwise.
static Move LastLegalMove() {
  int moves[kMaxMoves];
  for (int i = ListMoves(position, moves, 0) - 1; i >= 0; i--) {
    if (Excluded(moves[i]) || !PlayMove(position, moves[i])) continue;
    TakeBackMove(position);
    return moves[i];
  }
  return 0;
}

// The table holds nothing since the last clear: the next search that wants it empty need not
// clear it again.
static bool tableFresh;

void ClearTableBetweenMoves() {
  if (tableKept || searchStyle == kStyleFull || tableFresh) return;
  TtClear();
  tableFresh = true;
}

void NoteTableCleared() { tableFresh = true; }

int Think(int makeMove) {
  // The style is chosen here, once, for the whole search: its iterations, the search the skill
  // levels score root moves with, where the clock cuts it and whether the table is kept.
  const bool full = searchStyle == kStyleFull;
  // A clear a search must still do (a large table takes tens of milliseconds) is its own time.
  const uint32_t start = GetTickCount();
  // Every move starts from empty tables, so a move depends only on the game, unless the table
  // is to be kept (the full style always keeps it).
  memset(historyScore, 0, sizeof historyScore);
  memset(killerMoves, 0, sizeof killerMoves);
  if (tableKept || full)
    TtNewSearch();
  else if (!tableFresh)
    TtClear();
  tableFresh = false;
  TrimGameRecords();
  position.ply = 0;
  searchRoot = position;
  rootPvLength = 0;
  rootDepth = rootMovesDone = rootMoveTotal = 0;
  rootMoveNow = 0;
  selDepth = 0;
  ArmSearchAbort(start, full ? kAbortAtHardLimit : kAbortPastRunaway);

  // A fitting book move is played unsearched; with no legal move there is nothing to play, with
  // one there is nothing to search. Analysis searches whatever there is.
  const bool analysing = searchLimits.infinite != 0;
  int maxDepth = searchLimits.depth < 1 ? 1 : searchLimits.depth > kMaxPly ? kMaxPly : searchLimits.depth;
  maxDepth = SkillStartSearch(maxDepth);
  rootBestMove = bookMovesEnabled && BookCount && !analysing ? PickBookMove() : 0;
  if (!BookMoveFits(rootBestMove)) {
    int legal = CountLegalMoves(position);
    for (int i = 0; i < excludedMoveCount; i++)
      if (IsPseudoLegal(position, excludedMoves[i]) && PlayMove(position, excludedMoves[i])) {
        TakeBackMove(position);
        legal--;
      }
    rootMoveTotal = legal;
    rootBestMove = legal ? LastLegalMove() : 0;
    if (legal > 1 || (legal == 1 && analysing)) {
      if (multiPvLines > 1) {
        MultiPvIterations(full, start, maxDepth, legal);
      } else if (full) {
        // The helpers go on past a depth asked for until the main thread is done with it:
        // one that finished early would sit idle.
        StartHelpers(kMaxPly);
        FullIterations(start, maxDepth);
        StopHelpers();
      } else {
        ClassicIterations(start, maxDepth);
      }
    }
    if (legal > 1 && !searchAborted)
      rootBestMove = SkillChooseMove(rootBestMove, rootDepth, full ? FullAlphaBeta : AlphaBeta);
  }
  // A search with no end of its own waits, done, until it is stopped or its ponder move comes.
  while (!SearchTimed() && !searchStop && searchListener) searchListener(1);
  DisarmSearchAbort();
  if (searchStop == kStopAndDrop) return kThinkDropped;
  if (!rootBestMove) return kThinkNoMove;
  if (makeMove) PlayMove(position, rootBestMove);
  return kThinkMoved;
}

const char* ThinkMove() { return Think(1) == kThinkMoved ? MoveToText(rootBestMove) : nullptr; }

const char* ThinkMoveToDepth(int maxDepth) {
  const int saved = searchLimits.depth;
  searchLimits.depth = maxDepth;
  const char* text = ThinkMove();
  searchLimits.depth = saved;
  return text;
}
