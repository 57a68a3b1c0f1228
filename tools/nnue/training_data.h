// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Training positions as datagen writes them and train reads them: a file is a bare sequence of
// 32-byte records, no header, so files of several workers or sources simply concatenate.
//
//   bytes  0..11  occupancy: bit i (byte i / 8, bit i % 8) set when grid square i holds a piece;
//                 grid square i is 9 * row + file, row 0 black's back rank, file 0 file a
//   bytes 12..27  the pieces of the occupied squares in grid order, 4 bits each, low nibble
//                 first: kind (0 king .. 6 pawn, as board/piece.h) for red, 7 + kind for black
//                 (at most 32 pieces)
//   bytes 28..29  score: the search's score for the side to move, little-endian int16, in
//                 search units (4 per centipawn of the post line); kNoTrainScore when there is none
//                 (master games)
//   byte  30      side to move: 0 red, 1 black
//   byte  31      result of the game for red: 2 red won, 1 draw, 0 black won
//
// Only quiet positions are kept: the side to move is not in check and the move chosen (or
// played, in master games) is no capture.
#include <cstdint>
#include <cstring>

#include "board/position.h"

constexpr int16_t kNoTrainScore = -32768;

struct PackedPosition {
  uint8_t occupancy[12];
  uint8_t pieces[16];
  uint8_t score[2];
  uint8_t side;
  uint8_t result;
};
static_assert(sizeof(PackedPosition) == 32, "records are 32 bytes");

inline int16_t PackedScore(const PackedPosition& p) { return int16_t(p.score[0] | (p.score[1] << 8)); }

// The position's 14-way piece index (0..13, red first) or -1 for an empty square, by grid square.
inline void UnpackGrid(const PackedPosition& p, int8_t* grid) {
  int n = 0;
  for (int i = 0; i < 90; i++) {
    if (p.occupancy[i >> 3] >> (i & 7) & 1) {
      grid[i] = int8_t(p.pieces[n >> 1] >> (4 * (n & 1)) & 15);
      n++;
    } else {
      grid[i] = -1;
    }
  }
}

// Packs pos (at most 32 pieces; false when it has more). The score and result are set by the caller.
inline bool PackPosition(const BoardState& pos, PackedPosition& p) {
  memset(&p, 0, sizeof p);
  int n = 0;
  for (int r = 0; r < 10; r++)
    for (int f = 0; f < 9; f++) {
      const int piece = pos.squares[(r + 3) * 16 + f + 3];
      if (!piece) continue;
      if (n == 32) return false;
      const int i = 9 * r + f;
      p.occupancy[i >> 3] |= uint8_t(1 << (i & 7));
      const int code = IsRedPiece(piece) ? piece - 8 : piece - 16 + 7;
      p.pieces[n >> 1] |= uint8_t(code << (4 * (n & 1)));
      n++;
    }
  p.side = uint8_t(pos.side);
  return true;
}

inline void SetPackedScore(PackedPosition& p, int score) {
  p.score[0] = uint8_t(score & 255);
  p.score[1] = uint8_t((score >> 8) & 255);
}
