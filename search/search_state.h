#pragma once
// What every node of a search shares: the node count, the time limits, the clock the search
// polls and the flag that aborts it. A search that listens for input while it thinks grows here.
#include <cstdint>

extern int32_t nodeCount;
// The search stops deepening once an iteration ends past moveTimeLimit milliseconds.
extern uint32_t moveTimeLimit;
// A bound on how far past moveTimeLimit a search may run before it is aborted; the engine turn
// sets it from the clock so that a runaway last iteration cannot lose on time.
extern uint32_t moveAbortLimit;

// Milliseconds since some fixed moment, wrapping at 32 bits; only differences are used.
uint32_t GetTickCount();

// Set once a search has run far past its time limit, which only hostile set-up positions (a
// board full of rooks, say) manage within one iteration; every node then returns at once and
// the root plays the best move of the work it finished.
extern int searchAborted;

// Arms the abort for a search started at start: it fires well beyond the longest last
// iteration an ordinary position produces (four times moveTimeLimit plus a second, at most
// moveAbortLimit), so ordinary play never meets it.
void ArmSearchAbort(uint32_t start);
// Disarms it again and clears the flag, so that searches called directly are never cut.
void DisarmSearchAbort();
void PollSearchClock();
// Polls the clock every few thousand nodes; true once the search is aborted.
inline bool SearchAborted() {
  if ((nodeCount & 4095) == 0 && !searchAborted) PollSearchClock();
  return searchAborted != 0;
}
