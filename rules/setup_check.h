// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/fen_reader.h"
#include "board/position.h"

// What makes a set-up board one that no game can reach, or null when nothing does. The search
// relies on each of these: each side has exactly one king; no side has more pieces of a kind
// than the game gives it (2 advisors, 2 elephants, 2 horses, 2 rooks, 2 cannons, 5 pawns);
// every piece stands where its kind can ever stand (kings in the palace, advisors on its five
// points, elephants on their seven, pawns not behind their start, nor off their start file before the river); the kings do not face each other on an open file; and the side not to move is not
// in check (its king could be taken). The text names the first fault found.
const char* SetupFault(const BoardState& pos);

// ReadFenBoard, and then kFenImpossible when the board it read is one no game reaches, so that
// no search may start from it (SetupFault above); fenSetupFault then says why.
int ReadPlayableFen(const char* text);
extern const char* fenSetupFault;
