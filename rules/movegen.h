// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/position.h"

// Capacity of every move list. The standard set of pieces has at most 119 pseudo-legal moves;
// a set-up position with more pieces than that has its list cut at the capacity.
constexpr int kMaxMoves = 128;

// Writes the pseudo-legal moves of the side to move (or, with capturesOnly, the captures only)
// in generation order: by source square ascending, each piece's steps in a fixed order.
// Returns the count, never more than kMaxMoves.
int ListMoves(const BoardState& pos, int* moves, int capturesOnly);

// The all-moves list without moves that cannot be legal for a side in check: in list order, the
// moves of the king and those that may end the check (see FindCheck). A side not in check, or
// with more than one king, gets the whole list.
int ListEvasions(const BoardState& pos, int* moves);

// How many pseudo-legal moves the side to move has, uncut by the list's capacity: what
// ListMoves would return for a list without limit.
int CountMoves(const BoardState& pos);

// The all-moves list's moves of the mover's piece on from, in list order (at most 17).
int ListPieceMoves(const BoardState& pos, Square from, int* moves);
