// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/position.h"

// 1 when the move obeys the piece rules for the side to move on this board, else 0; the
// mover's king safety is PlayMove's business. Agrees with ListMoves: a move passes exactly when
// the all-moves list holds it. Destinations off the board and values wider than 16 bits are
// refused.
int IsPseudoLegal(const BoardState& pos, int move);

// How many moves of ListMoves' all-moves list PlayMove would accept, without making them.
int CountLegalMoves(BoardState& pos);
// Lists into legal the moves of ListMoves' all-moves list that PlayMove accepts (each made and
// taken back) and returns their count.
int ListLegalMoves(BoardState& pos, int* legal);
