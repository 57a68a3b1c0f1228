// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The root's moves as every part of a search sees them: the best move and line so far, and the
// moves the search must not play.
#include "board/move.h"
#include "rules/movegen.h"
#include "search/search_state.h"

// The best move of the search's finished work, and the one played. It, the line and the
// search state below are each search thread's own; the main thread's are the ones played.
extern __thread Move rootBestMove;
// The line the search expects after the root, rootBestMove first; empty until the first move
// of the search is scored (and after a book move or a single reply).
extern __thread Move rootPv[kMaxPly];
extern __thread int rootPvLength;

// Root moves the search must not play (a GUI's banned moves, or those outside its list of moves
// to search); the front end fills them before Think and empties them after.
extern Move excludedMoves[kMaxMoves];
extern int excludedMoveCount;
bool Excluded(Move mv);

// Sets the root line to mv and the best line of its last search (the principal variation of
// ply 1).
void SetRootLine(Move mv);
