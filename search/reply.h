// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reply the engine expects after its move: what UCI's "bestmove ... ponder" and xboard's
// "hint" name, and what pondering plays.
#include "board/move.h"

// The expected reply in the global position, which is the one right after the engine's move
// rootBestMove: the second move of the search's line; else the table's move there; else the
// book's most played move there; else the legal reply that wins most on the board's values.
// 0 only when the side to move has no legal move. The position is left as it was.
Move ExpectedReply();
// The second move of the main thread's line when the line starts with its rootBestMove, else 0.
Move SearchLineReply();
