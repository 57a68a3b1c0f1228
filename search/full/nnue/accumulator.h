// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The net's accumulators, one pair for each record of the position's stack: the pair of record i
// is that of the position after its move. Nothing is done as moves are made and taken back: an
// evaluation walks down the stack from the top to the nearest pair still valid for its record
// (its key is the position's key there), rebuilding the board's past on a scratch copy as it
// goes, then applies the moves upward, a few weight rows each. Where no valid pair is near (a
// new game, a trimmed stack, a long walk) it starts from a sum over the board.
#include "board/position.h"
#include "search/full/nnue/net.h"

struct alignas(64) AccumulatorPair {
  int16_t sums[2][kNetHidden];  // red's point of view, black's
  NetView views[2];             // how each read the board
  KeyTriple key;                // of the position these sums are for
  uint8_t valid;
};
// Scores already worked out, by position: the capture searches of successive iterations meet the
// same positions again and again. Two key words confirm an entry.
struct ScoreEntry {
  uint32_t slotKey, guard;
  int32_t score;
};
constexpr int kScoreCacheSize = 1 << 15;
// What one search thread evaluates with, beside its own board: the pairs of its stack and its
// score cache, both of the net of seenGeneration (netGeneration); each search worker has one.
struct NetCaches {
  AccumulatorPair pairs[kRecordStackSize];
  ScoreEntry scoreCache[kScoreCacheSize];
  int seenGeneration;
};

// The net's score of pos for the side to move, in search units (needs netLoaded), with the
// caches of the thread that searches pos.
// Scores are kept in a small cache by key, so a position met again costs a lookup.
int NetEvaluate(NetCaches& caches, const BoardState& pos);
// Starts loading the cache's entry for a position with this slotKey, so that the
// NetEvaluate of it soon after does not wait for memory. Inline: a call made after every move.
inline void NetPrefetchScore(const NetCaches& caches, uint32_t slotKey) {
  __builtin_prefetch(&caches.scoreCache[slotKey & (kScoreCacheSize - 1)]);
}
// The same without the cache: the stack is always brought up to date.
int NetEvaluateStack(NetCaches& caches, const BoardState& pos);
// The same from sums over the whole board, ignoring the stack: what the stack must equal.
int NetEvaluateFresh(const BoardState& pos);
// Forgets every thread's pairs and scores (as a new net does).
void ClearNetAccumulators();
