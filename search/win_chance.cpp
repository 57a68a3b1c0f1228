// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/win_chance.h"

#include <cmath>

#include "search/search_state.h"

// The curve's midpoint and width in search units: a score of kWinMidpoint wins half its games.
constexpr double kWinMidpoint = 120.0;
constexpr double kWinWidth = 40.0;

static double WinShare(double score) { return 1.0 / (1.0 + std::exp((kWinMidpoint - score) / kWinWidth)); }

WinChance WinChanceOfScore(int score) {
  if (const int mate = MateMoves(score)) return mate > 0 ? WinChance{1000, 0, 0} : WinChance{0, 0, 1000};
  const int win = int(std::lround(1000.0 * WinShare(score)));
  const int loss = int(std::lround(1000.0 * WinShare(-score)));
  return WinChance{win, 1000 - win - loss, loss};
}
