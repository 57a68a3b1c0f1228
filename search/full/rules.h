// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of play as Full's search applies them at each node: a repetition judged by checks
// and chases together (rules/chase.h), and the move limit (rules/move_limit.h) counted along the
// search path.

// The score, for the side to move, that ends the line at the node of the global position by a
// rule, or kNoScore when none does. A repetition (one earlier occurrence with no capture since)
// loses for a side that checked with every move of the stretch while the other did not, and
// otherwise for a side that chased one piece with every move while the other did not; where the
// stretch cannot be replayed (part of it lies below the stack, or a null move within it) chases
// are left out. Any other repetition is a draw, and so is a position whose move limit count
// reaches searchRuleMoves, unless the side to move has no legal move there (it loses, as ever).
// Called once at the start of every node, before the node's children: it keeps the count of
// this ply for them.
int FullRuleScore();
