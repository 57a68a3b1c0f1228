// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Constant geometry, start position and piece-square values, all indexed by Square.
#include <cstdint>

#include "board/piece.h"
#include "board/square.h"

extern const int8_t kBoardSquare[256];
extern const int8_t kPalaceSquare[256];
extern const int8_t kOrthogonalDelta[4];
extern const int8_t kDiagonalDelta[4];
extern const int8_t kHorseDeltaByLeg[4][2];
extern const int8_t kHorseDeltaByDiagonal[4][2];
extern const uint8_t kStartPosition[256];
extern const uint8_t kPieceSquareValue[7][256];

// Material and placement of a piece in one number; black reads red's table turned half a turn.
inline int PieceValue(int piece, Square sq) {
  return piece < 16 ? kPieceSquareValue[piece - 8][sq] : kPieceSquareValue[piece - 16][RotateSquare(sq)];
}
