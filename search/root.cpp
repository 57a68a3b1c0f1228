#include "search/root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "rules/perft.h"
#include "search/alphabeta.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/transposition.h"

Move rootBestMove;
Move rootPv[kMaxPly];
int rootPvLength;
int postEnabled;
int bookMovesEnabled = 1;
int tableKept;
SearchReporter searchReporter = PrintPostLine;
Move excludedMoves[kMaxMoves];
int excludedMoveCount;

static bool Excluded(Move mv) {
  for (int i = 0; i < excludedMoveCount; i++)
    if (excludedMoves[i] == mv) return true;
  return false;
}

int PostScore(int score) {
  const int mate = MateMoves(score);
  if (mate > 0) return 100000 + mate;
  if (mate < 0) return -100000 + mate;
  return 4 * score;
}

void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int64_t nodes, const char* line) {
  snprintf(buf, size_t(size), "%2d %6d %6.0f %8lld %s\n", depth, score, double(float(elapsedMs) / 10.0f), (long long)nodes,
           line);
}

void FormatMoves(char* buf, const Move* moves, int count) {
  char* at = buf;
  *at = 0;
  for (int i = 0; i < count; i++) {
    if (i) *at++ = ' ';
    const char* text = MoveToText(moves[i]);
    const size_t n = strlen(text);
    memcpy(at, text, n + 1);
    at += n;
  }
}

void PrintPostLine(const SearchReport& r) {
  if (!postEnabled) return;
  char moves[kMaxPly * 5 + 1], line[kMaxPly * 5 + 64];
  FormatMoves(moves, r.pv, r.pvLength);
  FormatPostLine(line, sizeof line, r.depth, PostScore(r.score), r.elapsedMs, r.nodes, moves);
  fputs(line, stdout);
  fflush(stdout);
}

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

// Searches shorter than this report only their finished iterations.
constexpr uint32_t kNewBestReportMs = 1000;

static void Report(int depth, int score, uint32_t start) {
  if (!searchReporter) return;
  SearchReport r;
  r.depth = depth;
  r.selDepth = selDepth;
  r.score = score;
  r.elapsedMs = GetTickCount() - start;
  r.nodes = nodeCount;
  r.pvLength = rootPvLength;
  for (int i = 0; i < rootPvLength; i++) r.pv[i] = rootPv[i];
  searchReporter(r);
}

// Deepens one ply at a time from rootBestMove, which always holds the best move of the last
// finished work.
static void SearchIterations(uint32_t start, int maxDepth) {
  for (int depth = 1; depth <= maxDepth; depth++) {
    int best = -kMateScore;
    // The iteration's best line has been reported already, when it came mid-iteration.
    bool bestReported = false;
    rootDepth = depth;
    rootMovesDone = 0;
    MovePicker picker;
    StartMovePicker(picker, rootBestMove);
    for (Move m; (m = NextMove(picker)) != 0;) {
      if (Excluded(m) || !PlayMove(position, m)) continue;
      rootMoveNow = m;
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
      rootMovesDone++;
      if (s <= best) continue;
      best = s;
      rootBestMove = m;
      bestReported = false;
      // The line is the move and the best line of its last search.
      rootPv[0] = m;
      rootPvLength = 1 + pvLength[1];
      for (int i = 0; i < pvLength[1]; i++) rootPv[i + 1] = pvMoves[1][i];
      // A little noise between equal moves keeps the engine from playing one game forever.
      if (s > -kMateBound && s < kMateBound) {
        int r1 = rand(), r2 = rand();
        best += r1 % 8 - r2 % 8;
      }
      // In a long iteration a new best move is shown as soon as it is found.
      if (rootMovesDone > 1 && GetTickCount() - start > kNewBestReportMs) {
        Report(depth, best, start);
        bestReported = true;
      }
    }
    TtStore(kBoundExact, best, depth, rootBestMove);
    RecordGoodMove(rootBestMove, depth);
    if (!bestReported) Report(depth, best, start);
    // A mate found either way will not change with more depth.
    if (best > kMateBound || best < -kMateBound) return;
    // Time is checked between iterations only; the abort guards against a runaway one.
    if (SearchTimed() && GetTickCount() - start > moveTimeLimit) return;
    if (SkillNodesSpent()) return;
  }
}

int Think(int makeMove) {
  // Every move starts from empty tables, so a move depends only on the game, unless the table
  // is to be kept (the full style always keeps it).
  memset(historyScore, 0, sizeof historyScore);
  memset(killerMoves, 0, sizeof killerMoves);
  if (tableKept || searchStyle == kStyleFull)
    TtNewSearch();
  else
    TtClear();
  const uint32_t start = GetTickCount();
  TrimGameRecords();
  position.ply = 0;
  searchRoot = position;
  rootPvLength = 0;
  rootDepth = rootMovesDone = rootMoveTotal = 0;
  rootMoveNow = 0;
  selDepth = 0;
  ArmSearchAbort(start);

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
    if (legal > 1 || (legal == 1 && analysing)) SearchIterations(start, maxDepth);
    if (legal > 1 && !searchAborted) rootBestMove = SkillChooseMove(rootBestMove, rootDepth);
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
