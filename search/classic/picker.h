// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic style's move ordering: the hash move, then the ply's two killers, then every
// other move by history score; moves are generated only once the first stages are used up.
#include "board/move.h"
#include "rules/movegen.h"
#include "search/ordering.h"

// The picker's stages, in the order it goes through them.
enum : int {
  kPickHash,      // the table's move
  kPickKiller1,   // the ply's first killer
  kPickKiller2,   // its second
  kPickGenerate,  // generate the moves and sort them by history
  kPickRest,      // serve the list, skipping the moves served already
};

struct MovePicker {
  int hashMove;
  int killer1;
  int killer2;
  int stage;
  int nextIndex;
  int moveCount;
  int moveList[kMaxMoves];
};

// Readies the picker for the global position at its ply: the table's move, then that ply's
// killers.
void StartMovePicker(MovePicker& picker, Move hashMove);
// Next move to try, or 0 for good once none is left.
Move NextMove(MovePicker& picker);
// Credits the best move of a node searched to depth: history by depth squared, and first
// killer of the global position's ply.
void RecordGoodMove(Move mv, int depth);
// Stable sort by history score, greatest first.
void SortByHistory(int* moves, int count);
