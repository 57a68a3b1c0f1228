// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The net's accumulators, one pair for each record of the position's stack: the pair of record i
// is that of the position after its move. Nothing is done as moves are made and taken back: an
// evaluation walks down the stack from the top to the nearest pair still valid for its record
// (its key is the position's key there), rebuilding the board's past on a scratch copy as it
// goes, then applies the moves upward, a few weight rows each. Where no valid pair is near (a
// new game, a trimmed stack, a long walk) it starts from a sum over the board.
#include "board/position.h"

// The net's score of pos for the side to move, in search units (needs netLoaded).
// Scores are kept in a small cache by key, so a position met again costs a lookup.
int NetEvaluate(const BoardState& pos);
// Starts loading the cache's entry for a position with this slotKey, so that the
// NetEvaluate of it soon after does not wait for memory.
void NetPrefetchScore(uint32_t slotKey);
// The same without the cache: the stack is always brought up to date.
int NetEvaluateStack(const BoardState& pos);
// The same from sums over the whole board, ignoring the stack: what the stack must equal.
int NetEvaluateFresh(const BoardState& pos);
// Forgets every pair (a new net).
void ClearNetAccumulators();

// Built in by default_net.cpp: the shipped net file's bytes (null and 0 when the build has none).
const uint8_t* DefaultNetBytes();
uint32_t DefaultNetSize();
