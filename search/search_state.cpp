// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search_state.h"

#include <ctime>

#include "search/transposition.h"

uint32_t moveTimeLimit;
uint32_t moveAbortLimit = UINT32_MAX;
int searchStop;
SearchListener searchListener;
BoardState searchRoot;
int rootMoveTotal;

// Milliseconds past searchStart at which the search is aborted; never while disarmed.
static uint64_t abortAfterMs = UINT64_MAX;
static uint32_t searchStart;
static int abortPolicy = kAbortPastRunaway;

uint32_t GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void ResetSearchLimits() { mainWorker.searchLimits = SearchLimits{kMaxPly, 0, 0, 0, 0}; }

void StopSearch(int how) {
  if (how > searchStop) searchStop = how;
  mainWorker.searchAborted = 1;
}

// Where a search with a hard limit of hardMs is cut: an eighth of it sooner, but no less than
// kHardLimitLeastMarginMs and no more than kHardLimitMarginMs sooner, and never at once.
static uint64_t CutPoint(uint32_t hardMs) {
  uint32_t margin = hardMs / 8;
  if (margin < kHardLimitLeastMarginMs) margin = kHardLimitLeastMarginMs;
  if (margin > kHardLimitMarginMs) margin = kHardLimitMarginMs;
  return hardMs > margin ? uint64_t(hardMs) - margin : 1;
}

// The abort point of a timed search, counted from searchStart; the clock's own bound is
// counted from `from` milliseconds into the search.
static void SetAbortPoint(uint32_t from) {
  // A hard limit is the clock's own: the time manager has set it. The search is cut a little
  // before it, so that the move is out by then on a loaded machine too: between two polls of
  // the clock, and on its way out, a few milliseconds pass.
  if (abortPolicy == kAbortAtHardLimit) {
    abortAfterMs = uint64_t(from) + CutPoint(moveAbortLimit);
    return;
  }
  abortAfterMs = 4 * uint64_t(moveTimeLimit) + 1000;
  if (abortAfterMs > uint64_t(from) + moveAbortLimit) abortAfterMs = uint64_t(from) + moveAbortLimit;
}

void ArmSearchAbort(uint32_t start, int policy) {
  searchStart = start;
  abortPolicy = policy;
  mainWorker.searchAborted = 0;
  searchStop = kStopNone;
  abortAfterMs = UINT64_MAX;
  mainWorker.nodeStop = mainWorker.searchLimits.nodes > 0 ? mainWorker.searchLimits.nodes : INT64_MAX;
  if (SearchTimed()) SetAbortPoint(0);
}

void DisarmSearchAbort() {
  abortAfterMs = UINT64_MAX;
  mainWorker.nodeStop = INT64_MAX;
  mainWorker.searchAborted = 0;
}

void PonderHit() {
  mainWorker.searchLimits.ponder = 0;
  if (!SearchTimed()) return;
  const uint32_t elapsed = SearchElapsed();
  if (abortPolicy != kAbortAtHardLimit) {
    SetAbortPoint(elapsed);
    return;
  }
  // The time pondered counts against the move: its hard limit runs from when pondering began
  // (leaving the search a little after the hit), and a search past its soft limit with an
  // iteration done plays what it has at once.
  abortAfterMs = CutPoint(moveAbortLimit);
  if (abortAfterMs < uint64_t(elapsed) + moveAbortLimit / 8) abortAfterMs = uint64_t(elapsed) + moveAbortLimit / 8;
  if (elapsed >= moveTimeLimit && mainWorker.rootDepth > 1) StopSearch(kStopAndPlay);
}

uint32_t SearchElapsed() { return GetTickCount() - searchStart; }

void PollSearchClock(SearchWorker& w) {
  // Helpers neither listen nor keep the time: they publish their count, and the main thread
  // stops them.
  if (w.index) {
    __atomic_store_n(&w.publishedNodes, w.nodeCount, __ATOMIC_RELAXED);
    if (__atomic_load_n(&helpersStop, __ATOMIC_RELAXED)) w.searchAborted = 1;
    return;
  }
  if (searchListener) searchListener(0);
  if (w.searchAborted) return;
  if (w.searchLimits.nodes > 0 && w.nodeCount + HelperNodes() >= w.searchLimits.nodes) StopSearch(kStopAndPlay);
  if (GetTickCount() - searchStart > abortAfterMs) w.searchAborted = 1;
}

int MatePlies(int score) {
  const int magnitude = score < 0 ? -score : score;
  if (magnitude <= kMateBound) return 0;
  // Mates lie above kRepLossScore, rule ends between the bound and it.
  int plies = magnitude > kRepLossScore ? kMateScore - magnitude : kRepLossScore - magnitude;
  if (plies < 1) plies = 1;
  return score < 0 ? -plies : plies;
}

int MateMoves(int score) {
  const int plies = MatePlies(score);
  if (plies > 0) return (plies + 1) / 2;
  if (plies < 0) return -plies / 2 > 0 ? -(-plies / 2) : -1;
  return 0;
}
