// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Squares index a 16x16 array. The board proper is rows 3..12, files 3..11:
//
//   row  3  a9 .. i9   black's back rank        (0x33 .. 0x3B)
//   row  7  a5 .. i5   black's side of the river
//   row  8  a4 .. i4   red's side of the river  (bit 0x80 set from here down)
//   row 12  a0 .. i0   red's back rank          (0xC3 .. 0xCB)
//
// The margin around the board is never occupied, and every step any piece takes is at most
// 34, so a step from a board square always lands inside 0..255 and one table lookup tells
// whether it is still on the board.
#include <cstdint>

typedef int Square;
typedef int Side;  // 0 red (moves first), 1 black

enum : int { kRed = 0, kBlack = 1 };

inline int SquareRow(Square sq) { return sq >> 4; }
inline int SquareFile(Square sq) { return sq & 15; }
inline Square SquareAt(int row, int file) { return row * 16 + file; }
// Half-turn of the board: black reads red's value tables through it.
inline Square RotateSquare(Square sq) { return 254 - sq; }
// Left-right mirror: file f becomes 14 - f, the row stays.
inline Square ReflectSquare(Square sq) { return (sq & 0xF0) + 14 - (sq & 15); }
// One row toward the opponent: red advances toward row 3, black toward row 12.
inline Square SquareAhead(Square sq, Side side) { return sq - 16 + 32 * side; }
inline bool OnOwnHalf(Square sq, Side side) { return (sq & 0x80) != side * 128; }
inline bool OnOneRow(Square a, Square b) { return ((a ^ b) & 0xF0) == 0; }
inline bool OnOneFile(Square a, Square b) { return ((a ^ b) & 0x0F) == 0; }
