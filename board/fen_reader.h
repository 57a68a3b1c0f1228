// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/position.h"

enum : int {
  kFenNoSlash = -10,    // a full rank other than the last is not followed by '/'
  kFenBadRowEnd = -11,  // a rank runs past 9 files, or the last rank is not followed by a blank or tab
  kFenBadSide = -12,    // a character other than a digit, blank, tab, '-', 'w' or 'b' after the board
  kFenBadPiece = -15,   // neither a digit 1..9 nor a piece letter inside the board field
  kFenImpossible = -20, // the board reads, but no game reaches it (ReadPlayableFen, rules/setup_check.h)
};

extern BoardGrid boardGrid;

// Reads the piece placement of FEN text into boardGrid and the side to move from the rest of
// the line: 1 red to move (also when no side is named), 2 black, or a negative error code, in
// which case boardGrid must not be used. Checks syntax only. The letters are K A E H R C P, upper
// case red, and N and B for the horse and the elephant as UCI GUIs write them.
int ReadFenBoard(const char* text);

// Hands the move to black on a position just set up (with red to move).
void GiveBlackTheMove(BoardState& pos);
// Sets up FEN text on pos as "setboard" does, but without the engine reset: the board read, and
// black to move when the text says so. Returns ReadFenBoard's result; on an error pos is unchanged.
int SetupFenPosition(BoardState& pos, const char* text);
