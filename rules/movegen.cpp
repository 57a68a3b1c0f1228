#include "rules/movegen.h"

#include "board/tables.h"

namespace {

// One generator per mode, so the landing test compiles to a single comparison.
template <bool kCapturesOnly>
int Generate(const BoardState& pos, int* moves) {
  const int side = pos.side;
  const int own = SideMark(side), foe = FoeMark(side);
  const uint8_t* sq = pos.squares;
  int n = 0;

  auto add = [&](int from, int to) {
    if (n < kMaxMoves) moves[n++] = from + (to << 8);
  };
  // Empty or an opponent piece in all-moves mode; an opponent piece only when capturing.
  auto lands = [&](int to) { return kCapturesOnly ? (sq[to] & foe) != 0 : (sq[to] & own) == 0; };

  for (int from = 0; from < 256; from++) {
    const int piece = sq[from];
    if (!(piece & own)) continue;
    switch (piece - own) {
      case kKing:
        for (int j = 0; j < 4; j++) {
          int to = from + kOrthogonalDelta[j];
          if (kPalaceSquare[to] && lands(to)) add(from, to);
        }
        break;
      case kAdvisor:
        for (int j = 0; j < 4; j++) {
          int to = from + kDiagonalDelta[j];
          if (kPalaceSquare[to] && lands(to)) add(from, to);
        }
        break;
      case kElephant:
        // Both ends on the own half and on the board: always true for an elephant on one of its
        // seven points, and what keeps one set up elsewhere from leaving the board.
        if (!OnOwnHalf(from, side)) break;
        for (int j = 0; j < 4; j++) {
          int eye = from + kDiagonalDelta[j], to = eye + kDiagonalDelta[j];
          if (kBoardSquare[to] && OnOwnHalf(to, side) && !sq[eye] && lands(to)) add(from, to);
        }
        break;
      case kHorse:
        // An off-board leg holds 0, and both squares behind it are off the board.
        for (int j = 0; j < 4; j++) {
          if (sq[from + kOrthogonalDelta[j]]) continue;
          for (int k = 0; k < 2; k++) {
            int to = from + kHorseDeltaByLeg[j][k];
            if (kBoardSquare[to] && lands(to)) add(from, to);
          }
        }
        break;
      case kRook:
        for (int j = 0; j < 4; j++) {
          const int d = kOrthogonalDelta[j];
          int to = from + d;
          for (; kBoardSquare[to] && !sq[to]; to += d)
            if (!kCapturesOnly) add(from, to);
          if (kBoardSquare[to] && (sq[to] & foe)) add(from, to);
        }
        break;
      case kCannon:
        for (int j = 0; j < 4; j++) {
          const int d = kOrthogonalDelta[j];
          int to = from + d;
          for (; kBoardSquare[to] && !sq[to]; to += d)
            if (!kCapturesOnly) add(from, to);
          if (!kBoardSquare[to]) continue;
          for (to += d; kBoardSquare[to] && !sq[to]; to += d) {
          }
          if (kBoardSquare[to] && (sq[to] & foe)) add(from, to);
        }
        break;
      case kPawn: {
        int to = SquareAhead(from, side);
        if (kBoardSquare[to] && lands(to)) add(from, to);
        if (!OnOwnHalf(from, side)) {
          if (kBoardSquare[from - 1] && lands(from - 1)) add(from, from - 1);
          if (kBoardSquare[from + 1] && lands(from + 1)) add(from, from + 1);
        }
        break;
      }
      default:
        break;
    }
  }
  return n;
}

}  // namespace

int ListMoves(const BoardState& pos, int* moves, int capturesOnly) {
  return capturesOnly ? Generate<true>(pos, moves) : Generate<false>(pos, moves);
}
