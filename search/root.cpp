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

// Where a pass's best score fell against its window.
enum : int { kWindowInside, kWindowLow, kWindowHigh };

// Times rootBestMove changed in the running iteration, for the time manager.
static int bestMoveChanges;

// One pass over the root moves at depth within the window (alpha, beta), which is the full one
// but in the full style's aspiration passes. Returns the pass's best score, perturbed as below;
// window says whether it fell inside the window, or at or below alpha (rootBestMove, its line and
// its report are then left as they were) or at or above beta (the pass ends at the move that
// got there, rootBestMove). reported is set when the best line came, and was shown, mid-pass.
static int SearchRootMoves(int depth, int alpha, int beta, uint32_t start, int& window, bool& reported) {
  int best = -kMateScore;
  bool raised = false;
  reported = false;
  window = kWindowLow;
  rootMovesDone = 0;
  MovePicker picker;
  StartMovePicker(picker, rootBestMove);
  for (Move m; (m = NextMove(picker)) != 0;) {
    if (Excluded(m) || !PlayMove(position, m)) continue;
    rootMoveNow = m;
    int newDepth = position.records[position.recordCount - 1].inCheck ? depth : depth - 1;
    // The first move gets the whole window; the rest must beat the best (or alpha) in a null
    // window first. Null moves are kept out right below the root.
    int s;
    if (best == -kMateScore) {
      s = -AlphaBeta(-beta, -alpha, newDepth, 1);
    } else {
      const int bar = best > alpha ? best : alpha;
      s = -AlphaBeta(-bar - 1, -bar, newDepth, 0);
      if (s > bar && s < beta) s = -AlphaBeta(-beta, -bar, newDepth, 1);
    }
    TakeBackMove(position);
    // The unfinished move's score means nothing; rootBestMove is still a finished one.
    if (searchAborted) return best;
    rootMovesDone++;
    if (s <= best) continue;
    best = s;
    // Below the window a score is only a bound: the last iteration's move stays.
    if (s <= alpha) continue;
    if (m != rootBestMove) bestMoveChanges++;
    rootBestMove = m;
    reported = false;
    // The line is the move and the best line of its last search.
    rootPv[0] = m;
    rootPvLength = 1 + pvLength[1];
    for (int i = 0; i < pvLength[1]; i++) rootPv[i + 1] = pvMoves[1][i];
    if (s >= beta) {
      window = kWindowHigh;
      return best;
    }
    raised = true;
    // A little noise between equal moves keeps the engine from playing one game forever; it
    // stays inside the window, whose bounds mean something to the rest of the pass.
    if (s > -kMateBound && s < kMateBound) {
      int r1 = rand(), r2 = rand();
      best += r1 % 8 - r2 % 8;
      if (best <= alpha) best = alpha + 1;
      if (best >= beta) best = beta - 1;
    }
    // In a long iteration a new best move is shown as soon as it is found.
    if (rootMovesDone > 1 && GetTickCount() - start > kNewBestReportMs) {
      Report(depth, best, start);
      reported = true;
    }
  }
  if (raised) window = kWindowInside;
  return best;
}

// The full style's aspiration windows: from this depth on an iteration is first searched in a
// window this wide either side of the last score, widened (twice as wide each time, towards the
// side that failed) until the score falls inside it, and opened fully after this many failures.
constexpr int kAspirationDepth = 5;
constexpr int kAspirationDelta = 8;
constexpr int kAspirationTries = 4;

// The full style's stretch of moveTimeLimit after an iteration: more when the best move keeps
// changing (changes is their count, each iteration's halved in the next) or the score fell
// since the last iteration, less when the move has stayed the same for four iterations and more.
static double TimeScale(double changes, int stableIterations, int fall) {
  double scale = 1.0 + 0.7 * changes;
  if (scale > 2.0) scale = 2.0;
  if (stableIterations >= 7)
    scale *= 0.65;
  else if (stableIterations >= 4)
    scale *= 0.8;
  // The root's noise moves the score a few units either way.
  if (fall > 4) scale *= fall >= 19 ? 1.6 : 1.0 + 0.04 * (fall - 4);
  return scale;
}

// Deepens one ply at a time from rootBestMove, which always holds the best move of the last
// finished work.
static void SearchIterations(uint32_t start, int maxDepth) {
  const bool full = searchStyle == kStyleFull;
  int lastScore = 0;
  Move lastBest = 0;
  int stableIterations = 0;
  double changes = 0;
  for (int depth = 1; depth <= maxDepth; depth++) {
    rootDepth = depth;
    bestMoveChanges = 0;
    int alpha = -kMateScore, beta = kMateScore, delta = kAspirationDelta;
    const bool aspire = full && depth >= kAspirationDepth && lastScore > -kMateBound && lastScore < kMateBound;
    if (aspire) {
      alpha = lastScore - delta;
      beta = lastScore + delta;
    }
    int best, window;
    bool reported;
    for (int fails = 0;;) {
      best = SearchRootMoves(depth, alpha, beta, start, window, reported);
      if (searchAborted) return;
      if (window == kWindowInside) break;
      delta *= 2;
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
    TtStore(kBoundExact, best, depth, rootBestMove);
    RecordGoodMove(rootBestMove, depth);
    if (!reported) Report(depth, best, start);
    // A mate found either way will not change with more depth.
    if (best > kMateBound || best < -kMateBound) return;
    // A weakened level begins no iteration once its nodes are spent.
    if (SkillNodesSpent()) return;
    const uint32_t elapsed = GetTickCount() - start;
    if (!full) {
      // Time is checked between iterations only; the abort guards against a runaway one.
      if (SearchTimed() && elapsed > moveTimeLimit) return;
      continue;
    }
    // Iterations up to the fourth take no time worth managing and change their move at will.
    changes = changes / 2 + (depth > 4 ? bestMoveChanges : 0);
    stableIterations = rootBestMove == lastBest ? stableIterations + 1 : 0;
    const int fall = depth > 4 ? lastScore - best : 0;
    lastBest = rootBestMove;
    lastScore = best;
    if (!SearchTimed()) continue;
    // A move with a time of its own uses all of it: the hard limit ends it.
    if (moveTimeLimit >= moveAbortLimit) continue;
    if (double(elapsed) > double(moveTimeLimit) * TimeScale(changes, stableIterations, fall)) return;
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
