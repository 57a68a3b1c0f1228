// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/move.h"
#include "board/position.h"

constexpr int kBookMaxCandidates = 128;

// Fills moves and weights with the book moves for pos that pass IsPseudoLegal there, in file
// order from the first record of the key's run, at most kBookMaxCandidates; the mirror image is
// looked up (and its moves reflected) only when pos itself has no record. Returns the count.
int GatherBookMoves(const BoardState& pos, Move* moves, int* weights);
// The candidate whose share of the weights holds r (0 <= r < total weight); weight-0
// candidates are never chosen. 0 when r lies past them all.
Move DrawBookMove(const Move* moves, const int* weights, int count, int r);
// A weighted random book move for the global position (or its mirror image), or 0.
Move PickBookMove();
