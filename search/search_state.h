// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every node of a search shares: the clock the search polls, the abort of a search, the
// listener that lets a front end hear its GUI while the search runs, and the report of its
// progress. What each search thread has of its own (the node count, the limits, the abort flag,
// the principal variation) is its worker's (search/worker.h).
//
// How a front end drives a search (from one thread, the main thread; the full style's helper
// threads of search/threads.h never listen or report, and stop when the main thread does):
//  - before it starts: set mainWorker.searchLimits (depth, nodes, infinite, ponder), moveTimeLimit and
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
#include "search/worker.h"
// The front ends' settings (searchStyle among them), which they have read through this header.
#include "search/settings.h"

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

// Sets the main thread's limits (mainWorker.searchLimits) to depth kMaxPly, no node limit,
// timed, not pondering: the search of an engine turn.
void ResetSearchLimits();
// True while the calling thread's search has a time limit (neither infinite nor pondering).
inline bool SearchTimed() {
  const SearchLimits& l = ThisWorker().searchLimits;
  return !l.infinite && !l.ponder;
}

// Why a search ended early: nothing, stop and play the best move so far ("?", "stop"), or
// drop it without a move (a command that changes the game, a move during analysis).
enum : int { kStopNone = 0, kStopAndPlay = 1, kStopAndDrop = 2 };
extern int searchStop;
// Ends the running search (the main thread's, which then stops the helpers) as soon as the tree
// unwinds; a drop outranks a play request.
void StopSearch(int how);

// Set once a search must end: stopped by the listener, over its node limit, or run far past
// its time limit (which only hostile set-up positions, a board full of rooks say, manage
// within one iteration); every node then returns at once and the root plays (or drops) the
// best move of the work it finished. It is SearchWorker::searchAborted: each search thread has
// its own, and helper threads set theirs when the main thread stops them.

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

void PollSearchClock(SearchWorker& w);
// Polls the clock and the listener every few thousand nodes of w, and once its node limit is
// reached (the same tree is searched without one); true once w's search is aborted.
inline bool SearchAborted(SearchWorker& w) {
  if (((w.nodeCount & 4095) == 0 || w.nodeCount >= w.nodeStop) && !w.searchAborted) PollSearchClock(w);
  return w.searchAborted != 0;
}

// The root position of the running (or last) search, for listeners that answer about it.
extern BoardState searchRoot;
// The root's legal moves, for status lines (the rest of the root's progress is the worker's).
extern int rootMoveTotal;

// The principal variation of w (SearchWorker::pvMoves): ply's row cleared, or set to mv and the
// line below it.
inline void ClearPv(SearchWorker& w, int ply) { w.pvLength[ply] = 0; }
inline void SetPv(SearchWorker& w, int ply, Move mv) {
  const int n = ply < kMaxPly ? w.pvLength[ply + 1] : 0;
  w.pvMoves[ply][0] = uint16_t(mv);
  for (int i = 0; i < n; i++) w.pvMoves[ply][i + 1] = w.pvMoves[ply + 1][i];
  w.pvLength[ply] = n + 1;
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
// new best move found mid-iteration past the first second; none when null (the front ends set
// theirs).
extern SearchReporter searchReporter;
// Plies to the end a score announces: P > 0 when the side to move mates, or wins by the
// perpetual-check rule, P plies from the root; -P when it is mated or loses by the rule; 0 for
// any other score (a draw by repetition included). A game won by rule is shown as a mate.
int MatePlies(int score);
// The same in moves: N > 0 when the side to move mates (or wins by rule) in N moves, -N when it
// is mated (or loses by rule) in N, 0 for any other score.
int MateMoves(int score);
