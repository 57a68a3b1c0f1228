// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's move ordering: after the hash move, the captures that do not lose material
// (biggest victim first), the killers, the quiet moves by history and last the losing captures,
// picking the best key left each time. Its history is bounded and debited too.
#include "board/move.h"
#include "rules/movegen.h"
#include "search/ordering.h"

// The picker's stages, in the order it goes through them.
enum : int {
  kFullPickHash,      // the table's move
  kFullPickGenerate,  // generate the moves and key them
  kFullPickList,      // serve the best key left
};

struct FullMovePicker {
  int hashMove;
  int killer1;
  int killer2;
  int stage;
  int nextIndex;
  int moveCount;
  int moveList[kMaxMoves];
  int moveKeys[kMaxMoves];
};

// Readies the picker for the global position at its ply: the table's move, then that ply's
// killers among the rest.
void StartFullPicker(FullMovePicker& picker, Move hashMove);
// Next move to try, or 0 for good once none is left.
Move NextFullMove(FullMovePicker& picker);
// History moves toward +-kHistoryMax; a bonus is depth squared, at most kHistoryBonusMax.
constexpr int kHistoryMax = 16384;
constexpr int kHistoryBonusMax = 1600;
// Credits the best move of a node searched to depth, if quiet: history, and first killer of the
// global position's ply.
void RecordFullGoodMove(Move mv, int depth);
// Debits the quiet moves searched before the one that cut a node of depth off.
void RecordBadQuiets(const Move* moves, int count, int depth);
// Stable sort by history score, greatest first; scores may be negative.
void SortFullByHistory(int* moves, int count);
