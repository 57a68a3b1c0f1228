// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/keys.h"

namespace {
struct KeyStream {
  uint8_t perm[256];
  uint8_t x, y;
};
}  // namespace

// RC4's key schedule with every key byte zero.
constexpr void KeyStreamReset(KeyStream& ks) {
  for (int i = 0; i < 256; i++) ks.perm[i] = uint8_t(i);
  int j = 0;
  for (int i = 0; i < 256; i++) {
    j = (j + ks.perm[i]) & 255;
    uint8_t t = ks.perm[i];
    ks.perm[i] = ks.perm[j];
    ks.perm[j] = t;
  }
  ks.x = ks.y = 0;
}

constexpr uint8_t KeyStreamByte(KeyStream& ks) {
  ks.x = uint8_t(ks.x + 1);
  ks.y = uint8_t(ks.y + ks.perm[ks.x]);
  uint8_t t = ks.perm[ks.x];
  ks.perm[ks.x] = ks.perm[ks.y];
  ks.perm[ks.y] = t;
  return ks.perm[uint8_t(ks.perm[ks.x] + ks.perm[ks.y])];
}

// The first byte drawn is the least significant.
constexpr uint32_t KeyStreamWord(KeyStream& ks) {
  uint32_t b0 = KeyStreamByte(ks), b1 = KeyStreamByte(ks);
  uint32_t b2 = KeyStreamByte(ks), b3 = KeyStreamByte(ks);
  return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

constexpr void DrawTriple(KeyStream& ks, KeyTriple& key) {
  key.slotKey = KeyStreamWord(ks);
  key.guard1 = KeyStreamWord(ks);
  key.guard2 = KeyStreamWord(ks);
}

namespace {
struct KeyTables {
  KeyTriple sideToMove;
  PieceSquareKeyTable pieceSquare;
};

// The side to move's key is drawn first, then the pieces' row by row.
constexpr KeyTables DrawKeyTables() {
  KeyTables tables{};
  KeyStream ks{};
  KeyStreamReset(ks);
  DrawTriple(ks, tables.sideToMove);
  for (int row = 0; row < 14; row++)
    for (int sq = 0; sq < 256; sq++) DrawTriple(ks, tables.pieceSquare.keys[row][sq]);
  return tables;
}

constexpr KeyTables kKeyTables = DrawKeyTables();
}  // namespace

const KeyTriple SideToMoveKey = kKeyTables.sideToMove;
const PieceSquareKeyTable PieceSquareKeys = kKeyTables.pieceSquare;
