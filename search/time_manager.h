// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time manager: how long a move may take, from the clock or a time of the move's own, as
// each style budgets it.
#include <cstdint>

// Time for one move: half of what is left until the end of the period (time left plus the
// increments to come), shared over the moves to go plus 7. 0 when nothing is left (the
// increments to come are not there to spend), so that an empty or overdrawn clock makes the
// engine move after its first iteration.
int MoveBudget(int movesToGo, int timeLeftMs, int incrementMs);
// However long an iteration runs, the search is cut at half the time left; with nothing left,
// after kEmptyClockAbortMs.
constexpr uint32_t kEmptyClockAbortMs = 10;
uint32_t AbortLimit(int timeLeftMs);
// The full style's time for one move, in milliseconds: no new iteration starts past softMs
// (which the search stretches when its best move wavers or its score falls, and shrinks when the
// move stays put), and the search is cut at hardMs. Both stay inside the time left less a margin
// for the GUI's lag and never take more than a part of it, so a move is never late. Without a
// count of moves to go the game is guessed to last kGuessedMovesLeft more moves. A move with a
// time of its own (st, movetime, one move a period) gets soft equal to hard: it uses its time,
// since what it saves is not kept.
struct MoveTimes {
  uint32_t softMs;
  uint32_t hardMs;
};
// The GUI's lag a move is allowed (the option Move Overhead, 0 to 5000 ms): the full style's
// time manager keeps it free before every move's end.
constexpr int kMoveOverheadMs = 30;
constexpr int kMaxMoveOverheadMs = 5000;
extern int moveOverheadMs;
constexpr int kGuessedMovesLeft = 30;
// The least hard limit while the clock affords it (5 ms once it does not).
constexpr int kLeastMoveMs = 20;
MoveTimes FullMoveTimes(int movesToGo, int timeLeftMs, int incrementMs, bool ownTime);
// What a move's time is asked as: a clock, a time of its own, either or neither.
struct TimeAsked {
  bool clock;       // the next four are given
  int movesToGo;    // in the period; 0 or less: the game is one period
  int timeLeftMs;
  int incrementMs;
  bool ownPeriod;   // the move is a period of its own (xboard's st)
  int moveTimeMs;   // at most this long (UCI's movetime); -1: no such time
};
// Each style's time manager (the style's record, search/style.h, names its own). Classic budgets
// the clock with MoveBudget and AbortLimit, and a time of the move's own caps both.
MoveTimes ClassicMoveTimes(const TimeAsked& asked);
// Full takes FullMoveTimes of the clock, and a time of the move's own less the Move Overhead (the
// search's cut margin taken out of it), which then caps the clock's hard limit and is its soft
// limit too.
MoveTimes FullStyleMoveTimes(const TimeAsked& asked);
