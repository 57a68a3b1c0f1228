// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic style's static score: the incrementally kept piece-square sums alone. The full
// style's evaluation starts from it too.

// The bonus for having the move.
constexpr int kTempo = 3;

// Value sum of the side to move minus the other side's, plus a bonus for having the move.
int StaticScore();
