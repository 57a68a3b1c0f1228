#include "search/search_state.h"

#include <ctime>

#include "search/threads.h"
#include "search/transposition.h"

__thread int64_t nodeCount;
uint32_t moveTimeLimit;
uint32_t moveAbortLimit = UINT32_MAX;
__thread int searchAborted;
int searchStop;
__thread SearchLimits searchLimits = {kMaxPly, 0, 0, 0};
SearchListener searchListener;
BoardState searchRoot;
__thread int rootDepth, rootMovesDone;
int rootMoveTotal;
__thread Move rootMoveNow;
__thread int selDepth;
__thread uint16_t pvMoves[kMaxPly + 1][kMaxPly + 1];
__thread int pvLength[kMaxPly + 1];

// Milliseconds past searchStart at which the search is aborted; never while disarmed.
static uint64_t abortAfterMs = UINT64_MAX;
static uint32_t searchStart;
static int abortPolicy = kAbortPastRunaway;

uint32_t GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void ResetSearchLimits() { searchLimits = SearchLimits{kMaxPly, 0, 0, 0}; }

void StopSearch(int how) {
  if (how > searchStop) searchStop = how;
  searchAborted = 1;
}

// The abort point of a timed search, counted from searchStart; the clock's own bound is
// counted from `from` milliseconds into the search.
static void SetAbortPoint(uint32_t from) {
  // A hard limit is the clock's own: the time manager has set it.
  if (abortPolicy == kAbortAtHardLimit) {
    abortAfterMs = uint64_t(from) + moveAbortLimit;
    return;
  }
  abortAfterMs = 4 * uint64_t(moveTimeLimit) + 1000;
  if (abortAfterMs > uint64_t(from) + moveAbortLimit) abortAfterMs = uint64_t(from) + moveAbortLimit;
}

void ArmSearchAbort(uint32_t start, int policy) {
  searchStart = start;
  abortPolicy = policy;
  searchAborted = 0;
  searchStop = kStopNone;
  abortAfterMs = UINT64_MAX;
  if (SearchTimed()) SetAbortPoint(0);
}

void DisarmSearchAbort() {
  abortAfterMs = UINT64_MAX;
  searchAborted = 0;
}

void PonderHit() {
  searchLimits.ponder = 0;
  if (SearchTimed()) SetAbortPoint(SearchElapsed());
}

uint32_t SearchElapsed() { return GetTickCount() - searchStart; }

void PollSearchClock() {
  // Helpers neither listen nor keep the time: the main thread stops them.
  if (searchThreadIndex) return PollHelper();
  if (searchListener) searchListener(0);
  if (searchAborted) return;
  if (searchLimits.nodes > 0 && nodeCount + HelperNodes() >= searchLimits.nodes) StopSearch(kStopAndPlay);
  if (GetTickCount() - searchStart > abortAfterMs) searchAborted = 1;
}

int MateMoves(int score) {
  if (score > kRepLossScore) return (kMateScore - score + 1) / 2;
  if (score < -kRepLossScore) return -((kMateScore + score) / 2);
  return 0;
}
