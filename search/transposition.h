#pragma once
#include <cstdint>

#include "board/move.h"

enum : int { kBoundUpper = 1, kBoundLower = 2, kBoundExact = 3 };

// Scores: a side mated at ply p scores p - kMateScore (which also stands for "no score");
// beyond kMateBound is mate range; a repetition lost by perpetual check scores p - kRepLossScore.
constexpr int kMateScore = 10000;
constexpr int kMateBound = 9800;
constexpr int kRepLossScore = 9900;

// One slot per position, 12 bytes:
//   depth(8) bound(8) score(16) | move(16) | guard1(32) | guard2(32)
// The slot number is the low 20 bits of slotKey; the guards confirm the position.
struct TtEntry {
  uint8_t depth;
  uint8_t bound;
  int16_t score;
  uint16_t move;
  uint32_t guard1;
  uint32_t guard2;
};

constexpr int kTtBits = 20;
constexpr uint32_t kTtMask = (1u << kTtBits) - 1;
extern TtEntry transpositionTable[1 << kTtBits];

void TtClear();
// Records the global position's result; a deeper entry in the slot is kept. Mate scores are
// stored relative to the position; repetition scores without a move are not stored.
void TtStore(int bound, int score, int depth, Move move);
// A usable score for the global position, or -kMateScore; hashMove gets the stored move of a
// matching entry (0 otherwise) in every case.
int TtProbe(int alpha, int beta, int depth, int& hashMove);
