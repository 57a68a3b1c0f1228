// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search's root: Think chooses the move for the side to move, from the book or by the
// style's search, and is the one place the style is chosen.
#include <cstdint>

#include "board/move.h"
#include "rules/movegen.h"
#include "search/report.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/settings.h"

// How Think ended.
enum : int {
  kThinkMoved = 0,    // rootBestMove holds the move chosen
  kThinkNoMove = 1,   // the side to move has no legal move
  kThinkDropped = 2,  // the listener dropped the search: no move
};
// Chooses a move for the side to move of the global position within searchLimits (and
// moveTimeLimit while timed) and, when it is not dropped and makeMove is set, makes it. An
// infinite search (analysis) plays no book move and searches even a single reply; a search with
// no end of its own waits on the listener once it has nothing left to search.
int Think(int makeMove);
// Empties the table now, while no move waits for it, when the next search would clear it
// (the classic style without a kept table): front ends call it once a move is out. That
// search then starts at once on the empty table.
void ClearTableBetweenMoves();
// The table was just emptied (resized or cleared by an option): the next search need not.
void NoteTableCleared();
// Think with the limits set, the move made: its text (MoveToText's buffer), or null when there
// is no legal move or the search was dropped.
const char* ThinkMove();
// ThinkMove deepening to at most maxDepth iterations; the bench uses it with a fixed depth.
const char* ThinkMoveToDepth(int maxDepth);
