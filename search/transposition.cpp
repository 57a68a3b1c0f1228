#include "search/transposition.h"

#include <cstring>

#include "board/position.h"

TtEntry transpositionTable[1 << kTtBits];

void TtClear() { memset(transpositionTable, 0, sizeof transpositionTable); }

void TtStore(int bound, int score, int depth, Move move) {
  TtEntry& e = transpositionTable[position.key.slotKey & kTtMask];
  // Depth-preferred: a deeper result in the slot is worth more than this one.
  if (e.depth > depth) return;
  // Mates are held as the distance from this position, so that any ply can use them; repetition
  // scores belong to the path, not the position, and are kept out where possible.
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
  // Another position in the slot (or none): no move, no score.
  if (e.guard1 != position.key.guard1 || e.guard2 != position.key.guard2) {
    hashMove = 0;
    return kNoScore;
  }
  hashMove = e.move;
  int s = e.score;
  bool mate = false;
  if (s > kMateBound) {
    // Repetition scores carried up the tree land between the bound and kRepLossScore: never used.
    if (s < kRepLossScore) return kNoScore;
    s -= position.ply;
    mate = true;
  } else if (s < -kMateBound) {
    if (s > -kRepLossScore) return kNoScore;
    s += position.ply;
    mate = true;
  }
  // Mates hold at any depth; other scores only from a search at least as deep.
  if (e.depth < depth && !mate) return kNoScore;
  // A bound helps only on its side of the window.
  if (e.bound == kBoundLower) return s >= beta ? s : kNoScore;
  if (e.bound == kBoundUpper) return s <= alpha ? s : kNoScore;
  return s;
}
