#include "search/search_state.h"

#include <ctime>

int32_t nodeCount;
uint32_t moveTimeLimit;
uint32_t moveAbortLimit = UINT32_MAX;
int searchAborted;

// Milliseconds past searchStart at which the search is aborted; never while disarmed.
static uint64_t abortAfterMs = UINT64_MAX;
static uint32_t searchStart;

uint32_t GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

void ArmSearchAbort(uint32_t start) {
  searchStart = start;
  searchAborted = 0;
  abortAfterMs = 4 * uint64_t(moveTimeLimit) + 1000;
  if (abortAfterMs > moveAbortLimit) abortAfterMs = moveAbortLimit;
}

void DisarmSearchAbort() {
  abortAfterMs = UINT64_MAX;
  searchAborted = 0;
}

void PollSearchClock() {
  if (GetTickCount() - searchStart > abortAfterMs) searchAborted = 1;
}
