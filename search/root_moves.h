// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The root's moves as every part of a search sees them: the best move and line so far, and the
// moves the search must not play.
#include "board/move.h"
#include "rules/movegen.h"
#include "search/search_state.h"

// The best move of the search's finished work and the line expected after it are each
// worker's own (SearchWorker::rootBestMove, rootPv): mainWorker's are the ones played.

// Root moves the search must not play (a GUI's banned moves, or those outside its list of moves
// to search); the front end fills them before Think and empties them after.
extern Move excludedMoves[kMaxMoves];
extern int excludedMoveCount;
bool Excluded(Move mv);

// Sets w's root line to mv and the best line of its last search (the principal variation of
// ply 1).
void SetRootLine(SearchWorker& w, Move mv);
