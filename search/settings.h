// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options the front ends set between searches, read by the search's root.

// How the engine searches: kStyleClassic, the plain alpha-beta every earlier version played, or
// kStyleFull, which adds reductions and pruning. Think reads it once, as a search starts.
enum : int { kStyleClassic = 0, kStyleFull = 1 };
extern int searchStyle;

// Book moves are played (1, the default) or not.
extern int bookMovesEnabled;
// The table is kept from one search to the next (1) or cleared before each (0, the default).
extern int tableKept;
// Moves a side without a capture after which a game is drawn (rules/move_limit.h), 60 unless
// set otherwise; 0: no limit. The full style's search scores a position that reaches it as a
// draw; the classic style knows no move limit.
extern int searchRuleMoves;
