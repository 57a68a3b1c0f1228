// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a tester asks about the position at the UCI prompt: the board and its FEN ("d"), and the
// evaluation, the net's score beside the hand-made terms ("eval").
#include "board/position.h"

// The FEN of pos as UCI GUIs write it: letters r n b a k c p, upper case red, the side w or b,
// then "- - 0 1"; size 128 holds any board.
void WriteFen(const BoardState& pos, char* buf, int size);
// The board as text, black's back rank at the top, ranks numbered as the GUI numbers them
// (uciRankBase), then its FEN.
void PrintBoard(const BoardState& pos);
// The full style's evaluation of the game's position for the side to move, in centipawns: the
// net's score (when a net is loaded), the hand-made terms' (each term's count, red's minus
// black's, and its share), and the classic style's piece-square sums.
void PrintEvaluation();
