// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A piece is one byte: 0 empty, 8 + kind for red, 16 + kind for black. A piece belongs to side
// s when it carries SideMark(s); codes below 16 are red.
#include <cstdint>

#include "board/square.h"

typedef uint8_t Piece;
typedef int PieceKind;

enum : int {
  kKing = 0,
  kAdvisor = 1,
  kElephant = 2,
  kHorse = 3,
  kRook = 4,
  kCannon = 5,
  kPawn = 6,
};

inline int SideMark(Side side) { return 8 + 8 * side; }
inline int FoeMark(Side side) { return 16 - 8 * side; }
inline bool IsRedPiece(int piece) { return piece < 16; }
// True for the fourteen codes that stand for a piece.
inline bool IsPieceCode(int piece) { return (piece >= 8 && piece <= 14) || (piece >= 16 && piece <= 22); }
