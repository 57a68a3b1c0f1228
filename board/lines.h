// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ray ends read from the position's occupancy words instead of walking the empty squares. A
// direction j is an index into kOrthogonalDelta: 0 up (-16), 1 left (-1), 2 right (+1), 3 down
// (+16). Along a line, the bits beyond a square are those of the squares a ray from it meets;
// the walls make sure there are always at least two of them.
#include <cstdint>

#include "board/position.h"

// The occupied squares and walls beyond sq in direction j, as bits of its row or file word.
inline uint32_t RayBits(const BoardState& pos, int sq, int j) {
  const int r = sq >> 4, f = sq & 15;
  switch (j) {
    case 0:
      return pos.fileBits[f] & ((1u << r) - 1);
    case 1:
      return pos.rowBits[r] & ((1u << f) - 1);
    case 2:
      return pos.rowBits[r] & (~1u << f);
    default:
      return pos.fileBits[f] & (~1u << r);
  }
}

// The line index (row or file) of the bit nearest the ray's origin; bits is never 0.
inline int NearestBit(uint32_t bits, int j) { return j < 2 ? 31 - __builtin_clz(bits) : __builtin_ctz(bits); }

// bits without the one nearest the origin.
inline uint32_t DropNearestBit(uint32_t bits, int j) {
  return j < 2 ? bits ^ (1u << (31 - __builtin_clz(bits))) : bits & (bits - 1);
}

// The square at line index i on sq's file (up, down) or row (left, right).
inline int LineSquare(int sq, int j, int i) { return j == 0 || j == 3 ? (i << 4) | (sq & 15) : (sq & 0xF0) | i; }

// The first square in direction j from sq that holds a piece or is a wall (a wall holds 0).
inline int RayFirst(const BoardState& pos, int sq, int j) { return LineSquare(sq, j, NearestBit(RayBits(pos, sq, j), j)); }

// The first and second such squares.
inline void RayEnds(const BoardState& pos, int sq, int j, int& first, int& second) {
  const uint32_t bits = RayBits(pos, sq, j);
  first = LineSquare(sq, j, NearestBit(bits, j));
  second = LineSquare(sq, j, NearestBit(DropNearestBit(bits, j), j));
}
