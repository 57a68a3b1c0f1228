// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both styles' move ordering share: the history and killer tables (cleared before each
// search), the capture values and the stable sort.
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
#include "rules/movegen.h"

// The tables are each search worker's own (SearchWorker::historyScore, killerMoves).
extern const uint8_t kCaptureValue[24];

inline int CaptureGain(const BoardState& pos, Move mv) {
  return 8 * kCaptureValue[pos.squares[MoveTo(mv)]] - kCaptureValue[pos.squares[MoveFrom(mv)]];
}

// Makes mv the first killer of the calling thread's board's ply (the old first becomes the
// second).
void PushKiller(Move mv);
// Stable sorts, greatest key first; equal keys keep generation order, so every run on every
// machine searches the same tree. SortByKeys sorts moves by keys given alongside.
void SortByKeys(int* moves, int* keys, int count);
void SortByGain(int* moves, int count);
