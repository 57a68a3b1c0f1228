// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every node of a search shares: the node count, the limits, the clock the search polls,
// the flag that aborts it, the listener that lets a front end hear its GUI while the search
// runs, and the principal variation.
//
// How a front end drives a search (from one thread, the main thread; the full style's helper
// threads of search/threads.h never listen or report, and stop when the main thread does):
//  - before it starts: set searchLimits (depth, nodes, infinite, ponder), moveTimeLimit and
//    moveAbortLimit for a timed search, and searchListener;
//  - while it runs: every few thousand nodes (the cadence of the clock poll, so the tree
//    searched is the same whether anyone listens or not) the search calls searchListener(0),
//    which must not block. The listener reads its input and may call StopSearch (play the best
//    move so far, or drop the search without a move) or PonderHit. A search with no end of its
//    own (infinite, or pondering) that has nothing left to search calls searchListener(1)
//    instead, which may block until a line arrives, until the listener stops it;
//  - after each iteration the search calls searchReporter with the iteration's result, and
//    past the first second also whenever a new best root move is found mid-iteration.
// The listener must not touch the position, which is mid-search: searchRoot holds the root.
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
// The front ends' settings (searchStyle among them), which they have read through this header.
#include "search/settings.h"

// 64 bits: an analysis runs for hours. Each search thread counts its own; once helper threads
// stop, the main thread's count takes in theirs.
extern __thread int64_t nodeCount;
// The search stops deepening once an iteration ends past moveTimeLimit milliseconds (in the
// full style, past moveTimeLimit stretched or shrunk by how settled the search is).
extern uint32_t moveTimeLimit;
// A bound on how far past moveTimeLimit a search may run before it is aborted; the engine turn
// sets it from the clock so that a runaway last iteration cannot lose on time. In the full style
// it is the hard limit itself: the search is cut once it has run this long (counted from a
// ponder hit when there is one). A moveTimeLimit at or past it is a move's own time, used up.
extern uint32_t moveAbortLimit;

// Milliseconds since some fixed moment, wrapping at 32 bits; only differences are used.
uint32_t GetTickCount();

// Limits of the next search.
struct SearchLimits {
  int depth;      // iterations at most, 1..kMaxPly
  int64_t nodes;  // stop and play once about this many nodes are searched; 0: no limit
  int infinite;   // no time limit and no end of its own: runs until stopped (analysis)
  int ponder;     // pondering: as infinite until PonderHit turns the time limit on
  int mate;       // a mate in this many moves or fewer ends the search (the full style); 0: none
};
// Each search thread's own: helper threads search without limits until the main thread stops them.
extern __thread SearchLimits searchLimits;
// Depth kMaxPly, no node limit, timed, not pondering: the search of an engine turn.
void ResetSearchLimits();
// True while the search has a time limit (neither infinite nor pondering).
inline bool SearchTimed() { return !searchLimits.infinite && !searchLimits.ponder; }

// Why a search ended early: nothing, stop and play the best move so far ("?", "stop"), or
// drop it without a move (a command that changes the game, a move during analysis).
enum : int { kStopNone = 0, kStopAndPlay = 1, kStopAndDrop = 2 };
extern int searchStop;
// Ends the running search as soon as the tree unwinds; a drop outranks a play request.
void StopSearch(int how);

// Set once a search must end: stopped by the listener, over its node limit, or run far past
// its time limit (which only hostile set-up positions, a board full of rooks say, manage
// within one iteration); every node then returns at once and the root plays (or drops) the
// best move of the work it finished.
// Each search thread has its own; helper threads set theirs when the main thread stops them.
extern __thread int searchAborted;

// Where a timed search is cut: well beyond the longest last iteration an ordinary position
// produces (four times moveTimeLimit plus a second, at most moveAbortLimit), so ordinary play
// never meets it (the classic style, which checks its time between iterations); or at
// moveAbortLimit, a hard limit its time manager has set (the full style).
enum : int { kAbortPastRunaway = 0, kAbortAtHardLimit = 1 };
// A search with a hard limit is cut an eighth of it before it, at least
// kHardLimitLeastMarginMs and at most kHardLimitMarginMs sooner, so that the move is out by
// the limit on a loaded machine too: between two polls of the clock, and through the pipes,
// a few milliseconds pass.
constexpr uint32_t kHardLimitLeastMarginMs = 20;
constexpr uint32_t kHardLimitMarginMs = 25;
// Arms the time abort of a search started at start, cut as abortPolicy says (a ponder hit
// keeps the policy). An untimed search is never aborted by time. Also clears searchStop.
void ArmSearchAbort(uint32_t start, int abortPolicy);
// Disarms it again and clears the flag, so that searches called directly are never cut.
void DisarmSearchAbort();
// The predicted move came: the pondering search goes on as a timed search whose time so far
// counts (it started when pondering did), with moveTimeLimit and moveAbortLimit as they are
// now. The classic style counts its abort limit from now; in the full style the time pondered
// counts against the hard limit too (an eighth of it is left after the hit at least), and a
// search already past its soft limit plays at once.
void PonderHit();
// Milliseconds since the running (or last) search started.
uint32_t SearchElapsed();

typedef void (*SearchListener)(int wait);
extern SearchListener searchListener;

// The node count at which the running search stops: searchLimits.nodes while armed with one,
// otherwise never. Each thread's own: helpers never stop on it (the main thread counts theirs).
extern __thread int64_t nodeStop;
void PollSearchClock();
// Polls the clock and the listener every few thousand nodes, and once the node limit is reached
// (the same tree is searched without one); true once the search is aborted.
inline bool SearchAborted() {
  if (((nodeCount & 4095) == 0 || nodeCount >= nodeStop) && !searchAborted) PollSearchClock();
  return searchAborted != 0;
}

// The root position of the running (or last) search, for listeners that answer about it.
extern BoardState searchRoot;
// Progress at the root, for status lines: the iteration, the legal moves, how many of them
// this iteration has searched and the one being searched.
extern __thread int rootDepth, rootMovesDone;
extern int rootMoveTotal;
extern __thread Move rootMoveNow;
// Deepest ply any node of the search reached (of this search thread).
extern __thread int selDepth;

// Principal variation: row p holds the best line found from the node at ply p, pvLength[p]
// moves long. Every node clears its row on entry and sets it when a move raises alpha.
extern __thread uint16_t pvMoves[kMaxPly + 1][kMaxPly + 1];
extern __thread int pvLength[kMaxPly + 1];
inline void ClearPv(int ply) { pvLength[ply] = 0; }
inline void SetPv(int ply, Move mv) {
  const int n = ply < kMaxPly ? pvLength[ply + 1] : 0;
  pvMoves[ply][0] = uint16_t(mv);
  for (int i = 0; i < n; i++) pvMoves[ply][i + 1] = pvMoves[ply + 1][i];
  pvLength[ply] = n + 1;
}

// One finished iteration, or, past the first second of a search, a new best move found in the
// middle of one (the same depth reported again).
struct SearchReport {
  int depth;
  int multiPv;  // the line's place among several (1 the best), 0 when a single line is searched
  int selDepth;
  int score;  // search units, for the side to move at the root
  uint32_t elapsedMs;
  int64_t nodes;
  int pvLength;
  Move pv[kMaxPly];
};
typedef void (*SearchReporter)(const SearchReport& report);
// Called once for every iteration (mid-iteration when its best line came then), and for each
// new best move found mid-iteration past the first second; the default prints the xboard post
// line when posting is on.
extern SearchReporter searchReporter;
// Plies to the end a score announces: P > 0 when the side to move mates, or wins by the
// perpetual-check rule, P plies from the root; -P when it is mated or loses by the rule; 0 for
// any other score (a draw by repetition included). A game won by rule is shown as a mate.
int MatePlies(int score);
// The same in moves: N > 0 when the side to move mates (or wins by rule) in N moves, -N when it
// is mated (or loses by rule) in N, 0 for any other score.
int MateMoves(int score);
