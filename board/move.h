// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A move packs two squares into 16 bits:
//
//   15        8 7         0
//   +----------+----------+
//   |    to    |   from   |
//   +----------+----------+
//
// 0 is no move: square 0 lies off the board. Text form is four characters, file letter and
// rank digit of each square, e.g. h2e2 = 0xA7AA.
#include "board/square.h"

typedef int Move;

inline Move ComposeMove(Square from, Square to) { return from + to * 256; }
inline Square MoveFrom(Move mv) { return mv & 255; }
inline Square MoveTo(Move mv) { return mv >> 8; }
inline Move ReflectMove(Move mv) { return ComposeMove(ReflectSquare(MoveFrom(mv)), ReflectSquare(MoveTo(mv))); }

// Writes the move into one static buffer that the next call overwrites; expects board squares.
const char* MoveToText(Move mv);
// Reads the text's first four characters; does not validate them (see IsMoveText).
Move TextToMove(const char* text);
// True when the first four characters are a letter a..i, a digit, a letter a..i and a digit.
bool IsMoveText(const char* text);
