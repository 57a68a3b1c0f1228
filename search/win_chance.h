// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chances of a win, a draw and a loss that a search score stands for, from a model fitted to
// the full style's own games (tools/fit-wdl): a logistic curve for the win, its mirror for the
// loss, the draw what is left between them.

struct WinChance {
  int win, draw, loss;  // per mille, summing to 1000
};
// The chances for the side to move at a score in search units; a mate (or a game won or lost by
// rule) is a certain result.
WinChance WinChanceOfScore(int score);
