// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/mirror.h"

#include <cstring>

#include "board/tables.h"

void MirrorInto(const BoardState& src, BoardState& dst) {
  dst.side = kRed;
  ClearBoard(dst);
  dst.ply = 0;
  // Only board squares: the margin is always empty, and reflecting file 15 would leave the array.
  for (int sq = 0; sq < 256; sq++)
    if (kBoardSquare[sq] && src.squares[sq]) PlacePiece(dst, ReflectSquare(sq), src.squares[sq]);
  if (src.side == kBlack) {
    dst.side = kBlack;
    XorKey(dst.key, SideToMoveKey);
  }
  dst.records[0] = MoveRecord{0, 0, uint8_t(KingUnderAttack(dst)), dst.key.slotKey};
  dst.recordCount = 1;
}
