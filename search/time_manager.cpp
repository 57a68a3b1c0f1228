// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/time_manager.h"

#include "search/search_state.h"

int moveOverheadMs = kMoveOverheadMs;

int MoveBudget(int toGo, int leftMs, int incMs) {
  // With nothing left the increments to come cannot be spent: the move comes at once.
  if (leftMs <= 0) return 0;
  int64_t n = toGo < 1 ? 40 : toGo;
  int64_t budget = ((n - 1) * incMs + leftMs) / (2 * (n + 7));
  return budget < 0 ? 0 : int(budget);
}

uint32_t AbortLimit(int leftMs) {
  return leftMs > 0 ? uint32_t(leftMs / 2) : kEmptyClockAbortMs;
}

MoveTimes FullMoveTimes(int toGo, int leftMs, int incMs, bool ownTime) {
  const int64_t overhead = moveOverheadMs;
  // The least a move is given: enough for the move to be out within it on a loaded machine
  // while the clock affords that, and next to nothing once it does not.
  const int64_t least = int64_t(leftMs) - overhead > 4 * kLeastMoveMs ? kLeastMoveMs : 5;
  const int64_t n = ownTime ? 1 : toGo >= 1 ? (toGo < 50 ? toGo : 50) : kGuessedMovesLeft;
  const int64_t inc = incMs > 0 ? incMs : 0;
  // Whatever the clock, the move comes this long before the flag at the latest, and leaves each
  // later move of the period its lag and a little search where the increment does not.
  const int64_t reserve = inc < overhead + kLeastMoveMs ? (n - 1) * (overhead + kLeastMoveMs - inc) : 0;
  const int64_t usable = int64_t(leftMs) - overhead - (leftMs > 0 ? leftMs / 20 : 0) - reserve;
  if (usable < least) return MoveTimes{0, uint32_t(least)};
  if (ownTime) return MoveTimes{uint32_t(usable), uint32_t(usable)};
  // The time to the end of the period, less each move's lag, shared over its moves: the
  // average a move may take.
  int64_t pool = int64_t(leftMs) + (n - 1) * inc - n * overhead;
  if (pool < 0) pool = 0;
  const int64_t average = pool / n;
  // The last move of a period may take most of what is left, the one before it a good part;
  // any other move at most two fifths, however the increments add up.
  const int64_t cap = n == 1 ? usable * 17 / 20 : n == 2 ? usable * 3 / 5 : usable * 2 / 5;
  int64_t hard = 5 * average < cap ? 5 * average : cap;
  if (hard < least) hard = least;
  // An iteration that ends past soft is the last: a move takes a little more than its share
  // early on, while the search still changes its mind, and less once it has settled.
  int64_t soft = average * 3 / 4;
  if (soft > hard) soft = hard;
  return MoveTimes{uint32_t(soft), uint32_t(hard)};
}

// Classic's time: the clock's budget, capped by a time of the move's own.
MoveTimes ClassicMoveTimes(const TimeAsked& asked) {
  MoveTimes t{UINT32_MAX, UINT32_MAX};
  if (asked.clock)
    t = MoveTimes{uint32_t(MoveBudget(asked.movesToGo, asked.timeLeftMs, asked.incrementMs)), AbortLimit(asked.timeLeftMs)};
  if (asked.moveTimeMs >= 0) {
    const uint32_t ms = uint32_t(asked.moveTimeMs);
    if (ms < t.softMs) t.softMs = ms;
    if (ms < t.hardMs) t.hardMs = ms;
  }
  return t;
}

MoveTimes FullStyleMoveTimes(const TimeAsked& asked) {
  MoveTimes t{UINT32_MAX, UINT32_MAX};
  if (asked.clock) t = FullMoveTimes(asked.movesToGo, asked.timeLeftMs, asked.incrementMs, asked.ownPeriod);
  if (asked.moveTimeMs >= 0) {
    // A time of the move's own is the user's to spend: only the GUI's lag is kept back. The
    // search is cut its margin before the hard limit, and that margin comes out of the lag.
    int64_t own = int64_t(asked.moveTimeMs) - moveOverheadMs + kHardLimitMarginMs;
    if (own > asked.moveTimeMs) own = asked.moveTimeMs;
    if (own < 5) own = 5;
    if (uint32_t(own) < t.hardMs) t.hardMs = uint32_t(own);
    t.softMs = t.hardMs;
  }
  return t;
}
