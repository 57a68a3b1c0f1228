// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hash keys. slotKey picks the transposition-table slot and is what repetition tests compare;
// guard1 and guard2 confirm a table hit; guard2 alone keys the opening book. The tables come from
// the RC4 keystream with an all-zero key, so they are identical in every run: book files depend
// on that. They are worked out when the engine is compiled, so a start or a new game costs nothing.
#include <cstdint>

#include "board/square.h"

struct KeyTriple {
  uint32_t slotKey;
  uint32_t guard1;
  uint32_t guard2;
};

extern const KeyTriple SideToMoveKey;
// Row kind for red pieces (0..6), 7 + kind for black (7..13); column the square, never turned.
struct PieceSquareKeyTable {
  KeyTriple keys[14][256];
  constexpr const KeyTriple* operator[](int row) const { return keys[row]; }
};
extern const PieceSquareKeyTable PieceSquareKeys;

// Nothing left to build: kept for the tools and tests that still call it before they play.
inline void BuildKeyTables() {}

inline const KeyTriple& PieceKey(int piece, Square sq) {
  return piece < 16 ? PieceSquareKeys[piece - 8][sq] : PieceSquareKeys[piece - 9][sq];
}

inline void XorKey(KeyTriple& key, const KeyTriple& other) {
  key.slotKey ^= other.slotKey;
  key.guard1 ^= other.guard1;
  key.guard2 ^= other.guard2;
}
