#include "search/transposition.h"

#include <cstring>

#include "board/position.h"

TtEntry transpositionTable[1 << kTtBits];

void TtClear() { memset(transpositionTable, 0, sizeof transpositionTable); }

void TtStore(int bound, int score, int depth, Move move) {
  TtEntry& e = transpositionTable[position.key.slotKey & kTtMask];
  if (e.depth > depth) return;
  int stored = score;
  if (score > kMateBound) {
    if (!move && score <= kRepLossScore) return;
    stored = score + position.ply;
  } else if (score < -kMateBound) {
    if (!move && score >= -kRepLossScore) return;
    stored = score - position.ply;
  }
  e.depth = uint8_t(depth);
  e.bound = uint8_t(bound);
  e.score = int16_t(stored);
  e.move = uint16_t(move);
  e.guard1 = position.key.guard1;
  e.guard2 = position.key.guard2;
}

int TtProbe(int alpha, int beta, int depth, int& hashMove) {
  const TtEntry& e = transpositionTable[position.key.slotKey & kTtMask];
  if (e.guard1 != position.key.guard1 || e.guard2 != position.key.guard2) {
    hashMove = 0;
    return -kMateScore;
  }
  hashMove = e.move;
  int s = e.score;
  bool mate = false;
  if (s > kMateBound) {
    // Repetition scores carried up the tree land between the bound and kRepLossScore: never used.
    if (s < kRepLossScore) return -kMateScore;
    s -= position.ply;
    mate = true;
  } else if (s < -kMateBound) {
    if (s > -kRepLossScore) return -kMateScore;
    s += position.ply;
    mate = true;
  }
  if (e.depth < depth && !mate) return -kMateScore;
  if (e.bound == kBoundLower) return s >= beta ? s : -kMateScore;
  if (e.bound == kBoundUpper) return s <= alpha ? s : -kMateScore;
  return s;
}
