#include "search/root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "search/alphabeta.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/transposition.h"

Move rootBestMove;
int32_t nodeCount;
int postEnabled;
uint32_t moveTimeLimit;
uint32_t moveAbortLimit = UINT32_MAX;
int searchAborted;

// How far past its limit a search may run before it is aborted: well beyond the longest last
// iteration an ordinary position produces, so ordinary play never meets it. Armed only while
// ThinkMove runs, so that searches called directly are never cut.
static uint64_t abortAfterMs = UINT64_MAX;
static uint32_t searchStart;

uint32_t GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int nodes, const char* move) {
  snprintf(buf, size_t(size), "%2d %6d %6.0f %8d %s\n", depth, score, double(float(elapsedMs) / 10.0f), nodes, move);
}

void PollSearchClock() {
  if (GetTickCount() - searchStart > abortAfterMs) searchAborted = 1;
}

// The book's move, unless the board refuses it or it leads into a position seen three times.
static bool BookMoveFits(Move mv) {
  if (!mv || !PlayMove(position, mv)) return false;
  int flags = RepetitionFlags(3);
  TakeBackMove(position);
  return flags == 0;
}

// Counts the legal moves; rootBestMove ends as the last one in list order.
static int CountLegalMoves() {
  int moves[kMaxMoves];
  int count = ListMoves(position, moves, 0), legal = 0;
  for (int i = 0; i < count; i++) {
    if (!PlayMove(position, moves[i])) continue;
    TakeBackMove(position);
    legal++;
    rootBestMove = moves[i];
  }
  return legal;
}

static void SearchIterations(uint32_t start, int maxDepth) {
  for (int depth = 1; depth <= maxDepth; depth++) {
    int best = -kMateScore;
    MovePicker picker;
    picker.hashMove = rootBestMove;
    picker.killer1 = killerMoves[0][0];
    picker.killer2 = killerMoves[0][1];
    picker.phase = 0;
    for (Move m; (m = NextMove(picker)) != 0;) {
      if (!PlayMove(position, m)) continue;
      int newDepth = position.records[position.recordCount - 1].inCheck ? depth : depth - 1;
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
    historyScore[rootBestMove] += depth * depth;
    if (killerMoves[0][0] != rootBestMove) {
      killerMoves[0][1] = killerMoves[0][0];
      killerMoves[0][0] = rootBestMove;
    }
    if (best > kMateBound || best < -kMateBound) return;
    if (postEnabled) {
      char line[128];
      FormatPostLine(line, sizeof line, depth, 4 * best, GetTickCount() - start, nodeCount, MoveToText(rootBestMove));
      fputs(line, stdout);
      fflush(stdout);
    }
    if (GetTickCount() - start > moveTimeLimit) return;
  }
}

const char* ThinkMoveToDepth(int maxDepth) {
  memset(historyScore, 0, sizeof historyScore);
  memset(killerMoves, 0, sizeof killerMoves);
  TtClear();
  const uint32_t start = GetTickCount();
  TrimGameRecords();
  position.ply = 0;

  rootBestMove = BookCount ? PickBookMove() : 0;
  if (!BookMoveFits(rootBestMove)) {
    int legal = CountLegalMoves();
    if (legal == 0) return nullptr;
    if (legal > 1) {
      searchStart = start;
      searchAborted = 0;
      abortAfterMs = 4 * uint64_t(moveTimeLimit) + 1000;
      if (abortAfterMs > moveAbortLimit) abortAfterMs = moveAbortLimit;
      SearchIterations(start, maxDepth);
      abortAfterMs = UINT64_MAX;
      searchAborted = 0;
    }
  }
  PlayMove(position, rootBestMove);
  return MoveToText(rootBestMove);
}

const char* ThinkMove() { return ThinkMoveToDepth(kMaxPly); }
