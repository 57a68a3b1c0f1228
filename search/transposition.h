#pragma once
#include <cstdint>

#include "board/move.h"

enum : int { kBoundUpper = 1, kBoundLower = 2, kBoundExact = 3 };

// Scores: a side mated at ply p scores p - kMateScore; beyond kMateBound is mate range; a
// repetition lost by perpetual check scores p - kRepLossScore. Every score a search returns lies
// within -kMateScore..kMateScore, so kNoScore, outside it, can only mean "no score".
constexpr int kMateScore = 10000;
constexpr int kMateBound = 9800;
constexpr int kRepLossScore = 9900;
constexpr int kNoScore = -30000;

// One slot per position, 16 bytes:
//   depth(8) bound(8) score(16) | move(16) (padding 16) | guard1(32) | guard2(32)
// The slot number is the low 20 bits of slotKey; the guards confirm the position.
struct TtEntry {
  uint8_t depth;
  uint8_t bound;
  int16_t score;
  uint16_t move;
  uint32_t guard1;
  uint32_t guard2;
};
static_assert(sizeof(TtEntry) == 16, "the table's size and the layout above assume 16 bytes");

constexpr int kTtBits = 20;
constexpr uint32_t kTtMask = (1u << kTtBits) - 1;
extern TtEntry transpositionTable[1 << kTtBits];

void TtClear();
// Records the global position's result; a deeper entry in the slot is kept. Mate scores are
// stored relative to the position; repetition scores without a move are not stored.
void TtStore(int bound, int score, int depth, Move move);
// A usable score for the global position, or kNoScore; hashMove gets the stored move of a
// matching entry (0 otherwise) in every case.
int TtProbe(int alpha, int beta, int depth, int& hashMove);
