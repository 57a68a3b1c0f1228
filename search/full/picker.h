// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's move picker, in stages: the table's move; the captures that do not lose by
// the exchange, biggest victim first and then by capture history; the two killers and the
// counter move; the quiet moves by history and continuation histories; last the captures that
// lose. Each stage's moves are worked out only when the one before is spent, so a node cut off
// early keys nothing it does not try.
#include "board/move.h"
#include "rules/movegen.h"
#include "search/history.h"

// The picker's stages, in the order it goes through them.
enum : int {
  kFullPickHash,          // the table's move
  kFullPickCaptureInit,   // generate the moves, key the captures
  kFullPickGoodCapture,   // captures that do not lose by the exchange, best key first
  kFullPickKiller1,       // the ply's killers, when quiet and playable here
  kFullPickKiller2,
  kFullPickCounter,       // the quiet move that last refuted the move before
  kFullPickQuietInit,     // key and sort the quiet moves
  kFullPickQuiet,         // quiet moves, best key first
  kFullPickBadCapture,    // captures that lose by the exchange, in the order they were met
  kFullPickDone,
};

// The list holds the captures first (moveList[0 .. captureEnd - 1]) and the quiet moves after
// them; the losing captures are moved down to moveList[0 .. badCount - 1] as they are met.
struct FullMovePicker {
  Move hashMove;
  Move killer1;
  Move killer2;
  Move counterMove;
  int stage;
  int nextIndex;
  int captureEnd;
  int badCount;
  int moveCount;
  int moveList[kMaxMoves];
  int moveKeys[kMaxMoves];
};

// Readies the picker for the global position at its ply: the table's move, that ply's killers
// and the counter move of the move before.
void StartFullPicker(FullMovePicker& picker, Move hashMove);
// Next move to try, or 0 for good once none is left. Every move is served once.
Move NextFullMove(FullMovePicker& picker);
