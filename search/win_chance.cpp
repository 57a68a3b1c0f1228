// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/win_chance.h"

#include <cmath>

#include "search/search_state.h"

// The curve's midpoint and width in search units: a score of kWinMidpoint wins half its games.
// Fitted by tools/fit-wdl (every 8th ply past the 16th, 5000 nodes a position) to 504 games of
// Full against itself at 10 s + 0.1 (12186 positions; the side to move won 2811, drew 7486, lost
// 1889): a = 448 cp, b = 205.5 cp. Even positions are mostly drawn at this strength.
constexpr double kWinMidpoint = 112.0;
constexpr double kWinWidth = 51.375;

static double WinShare(double score) { return 1.0 / (1.0 + std::exp((kWinMidpoint - score) / kWinWidth)); }

WinChance WinChanceOfScore(int score) {
  if (const int mate = MateMoves(score)) return mate > 0 ? WinChance{1000, 0, 0} : WinChance{0, 0, 1000};
  const int win = int(std::lround(1000.0 * WinShare(score)));
  const int loss = int(std::lround(1000.0 * WinShare(-score)));
  return WinChance{win, 1000 - win - loss, loss};
}
