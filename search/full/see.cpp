// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/see.h"

#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "search/worker.h"

// clang-format off
// By piece code: king, advisor, elephant, horse, rook, cannon, pawn, for red then black. The
// king is worth more than everything else together, so it takes back last and only when
// nothing is left to take it.
static const int kSeeValue[24] = {
     0,  0,  0,  0,  0,  0,   0, 0,
  2000, 25, 25, 95, 210, 95, 20, 0,  // red
  2000, 25, 25, 95, 210, 95, 20, 0,  // black
};
// clang-format on

int SeeValue(int piece) { return kSeeValue[piece]; }

// The square of the cheapest piece of side that can take on t on board b, or 0 for none.
static int LeastAttacker(const uint8_t* b, int t, int side) {
  const int mark = SideMark(side);
  // A pawn from behind, or from beside once across the river.
  const int behind = t + 16 - 32 * side;
  if (b[behind] == mark + kPawn) return behind;
  if (!OnOwnHalf(t, side)) {
    if (b[t - 1] == mark + kPawn) return t - 1;
    if (b[t + 1] == mark + kPawn) return t + 1;
  }
  const bool inPalace = kPalaceSquare[t] && OnOwnHalf(t, side);
  if (inPalace)
    for (int j = 0; j < 4; j++)
      if (b[t + kDiagonalDelta[j]] == mark + kAdvisor) return t + kDiagonalDelta[j];
  if (OnOwnHalf(t, side))
    for (int j = 0; j < 4; j++) {
      const int eye = t + kDiagonalDelta[j];
      if (!b[eye] && b[eye + kDiagonalDelta[j]] == mark + kElephant) return eye + kDiagonalDelta[j];
    }
  // A horse whose leg, the diagonal neighbour of t on its side, is empty.
  for (int j = 0; j < 4; j++) {
    if (b[t + kDiagonalDelta[j]]) continue;
    for (int k = 0; k < 2; k++)
      if (b[t + kHorseDeltaByDiagonal[j][k]] == mark + kHorse) return t + kHorseDeltaByDiagonal[j][k];
  }
  // Along the four lines: the first piece may be a rook, the one behind it a cannon.
  int rook = 0;
  for (int j = 0; j < 4; j++) {
    const int d = kOrthogonalDelta[j];
    int x = t + d;
    while (kBoardSquare[x] && !b[x]) x += d;
    if (!kBoardSquare[x]) continue;
    if (b[x] == mark + kRook) rook = x;
    for (x += d; kBoardSquare[x] && !b[x]; x += d) {
    }
    if (kBoardSquare[x] && b[x] == mark + kCannon) return x;
  }
  if (rook) return rook;
  if (inPalace)
    for (int j = 0; j < 4; j++)
      if (b[t + kOrthogonalDelta[j]] == mark + kKing) return t + kOrthogonalDelta[j];
  return 0;
}

int See(Move mv) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  uint8_t b[256];
  memcpy(b, pos.squares, sizeof b);
  const int from = MoveFrom(mv), to = MoveTo(mv);
  // gain[d]: what the side making the d-th capture has won if the exchange stops after it.
  int gain[34];
  int d = 0;
  gain[0] = kSeeValue[b[to]];
  int onTarget = b[from];
  b[to] = uint8_t(onTarget);
  b[from] = 0;
  int side = 1 - pos.side;
  for (;;) {
    d++;
    gain[d] = kSeeValue[onTarget] - gain[d - 1];
    if (d == 33) break;
    const int sq = LeastAttacker(b, to, side);
    if (!sq) break;
    onTarget = b[sq];
    b[to] = uint8_t(onTarget);
    b[sq] = 0;
    side = 1 - side;
  }
  while (--d) gain[d - 1] = -(-gain[d - 1] > gain[d] ? -gain[d - 1] : gain[d]);
  return gain[0];
}
