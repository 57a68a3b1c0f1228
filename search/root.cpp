#include "search/root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/movegen.h"
#include "rules/perft.h"
#include "search/alphabeta.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/transposition.h"

Move rootBestMove;
int postEnabled;

void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int nodes, const char* move) {
  snprintf(buf, size_t(size), "%2d %6d %6.0f %8d %s\n", depth, score, double(float(elapsedMs) / 10.0f), nodes, move);
}

// The book's move, unless the board refuses it or it leads into a position seen three times.
static bool BookMoveFits(Move mv) {
  if (!mv || !PlayMove(position, mv)) return false;
  int flags = RepetitionFlags(3);
  TakeBackMove(position);
  return flags == 0;
}

// The last legal move in list order, or 0: the move played when it is the only one, and the
// first iteration's hash move otherwise.
static Move LastLegalMove() {
  int moves[kMaxMoves];
  for (int i = ListMoves(position, moves, 0) - 1; i >= 0; i--) {
    if (!PlayMove(position, moves[i])) continue;
    TakeBackMove(position);
    return moves[i];
  }
  return 0;
}

// Deepens one ply at a time from rootBestMove, which always holds the best move of the last
// finished work.
static void SearchIterations(uint32_t start, int maxDepth) {
  for (int depth = 1; depth <= maxDepth; depth++) {
    int best = -kMateScore;
    MovePicker picker;
    StartMovePicker(picker, rootBestMove);
    for (Move m; (m = NextMove(picker)) != 0;) {
      if (!PlayMove(position, m)) continue;
      int newDepth = position.records[position.recordCount - 1].inCheck ? depth : depth - 1;
      // The first move gets the full window; the rest must beat the best in a null window
      // first. Null moves are kept out right below the root.
      int s;
      if (best == -kMateScore) {
        s = -AlphaBeta(-kMateScore, kMateScore, newDepth, 1);
      } else {
        s = -AlphaBeta(-best - 1, -best, newDepth, 0);
        if (s > best) s = -AlphaBeta(-kMateScore, -best, newDepth, 1);
      }
      TakeBackMove(position);
      // The unfinished move's score means nothing; rootBestMove is still a finished one.
      if (searchAborted) return;
      if (s <= best) continue;
      best = s;
      rootBestMove = m;
      // A little noise between equal moves keeps the engine from playing one game forever.
      if (s > -kMateBound && s < kMateBound) {
        int r1 = rand(), r2 = rand();
        best += r1 % 8 - r2 % 8;
      }
    }
    TtStore(kBoundExact, best, depth, rootBestMove);
    RecordGoodMove(rootBestMove, depth);
    // A mate found either way will not change with more depth.
    if (best > kMateBound || best < -kMateBound) return;
    if (postEnabled) {
      char line[128];
      FormatPostLine(line, sizeof line, depth, 4 * best, GetTickCount() - start, nodeCount, MoveToText(rootBestMove));
      fputs(line, stdout);
      fflush(stdout);
    }
    // Time is checked between iterations only; the abort guards against a runaway one.
    if (GetTickCount() - start > moveTimeLimit) return;
  }
}

const char* ThinkMoveToDepth(int maxDepth) {
  // Every move starts from empty tables, so a move depends only on the game.
  memset(historyScore, 0, sizeof historyScore);
  memset(killerMoves, 0, sizeof killerMoves);
  TtClear();
  const uint32_t start = GetTickCount();
  TrimGameRecords();
  position.ply = 0;

  // A fitting book move is played unsearched; with no legal move there is nothing to play, with
  // one there is nothing to search.
  rootBestMove = BookCount ? PickBookMove() : 0;
  if (!BookMoveFits(rootBestMove)) {
    int legal = CountLegalMoves(position);
    if (legal == 0) return nullptr;
    rootBestMove = LastLegalMove();
    if (legal > 1) {
      ArmSearchAbort(start);
      SearchIterations(start, maxDepth);
      DisarmSearchAbort();
    }
  }
  PlayMove(position, rootBestMove);
  return MoveToText(rootBestMove);
}

const char* ThinkMove() { return ThinkMoveToDepth(kMaxPly); }
