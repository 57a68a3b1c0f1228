// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The move limit: a game in which a number of moves a side pass without a capture is drawn.
// Counted as XBoard 4.9.1 counts its -ruleMoves in Xiangqi, so that the referee and the GUI end
// the same games: a pawn's step forward resets the count as a capture does (a sideways step does
// not), and neither a move that gives check nor the move that answers one counts; a check given
// by the resetting move itself takes one more off. The count is in plies.
#include "board/move.h"
#include "board/position.h"

// Moves a side of the limit unless set otherwise; 0 turns the limit off.
constexpr int kDefaultRuleMoves = 60;

// The count after the moves of pos: its records walked back to the last capture or pawn
// advance, or to the start; for the global position also through the game's older records
// below a stack trimmed by TrimGameRecords. A null move or the bottom of another trimmed stack
// is taken as the start.
int MoveLimitCount(const BoardState& pos);
// The same for a search thread's copy of the global position (made since the last trim): the
// game's older records count as they do for the global position itself.
int GameCopyMoveLimitCount(const BoardState& pos);

// True when the move, legal for the side to move on pos, resets the count: it takes a piece or
// steps a pawn forward.
bool ResetsMoveLimit(const BoardState& pos, Move mv);

// The count after one more move, for a search that keeps it move by move: givesCheck tells that
// the move checks, wasInCheck that the mover was in check before it.
inline int NextMoveLimitCount(int count, bool resets, bool givesCheck, bool wasInCheck) {
  if (resets) return givesCheck ? -1 : 0;
  return count + (!givesCheck && !wasInCheck);
}

// True when the count reaches the limit of ruleMoves moves a side (0: no limit). The game is
// drawn then, unless the move that reached it mated, which a checking move never does: it does
// not count.
inline bool MoveLimitReached(int count, int ruleMoves) { return ruleMoves > 0 && count >= 2 * ruleMoves; }
