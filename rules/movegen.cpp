#include "rules/movegen.h"

#include <cstring>

#include "board/tables.h"

namespace {

// A piece has at most this many moves (a rook or cannon: 8 along its row, 9 along its file).
constexpr int kMaxPieceMoves = 17;

// One generator per mode, so the landing test compiles to a single comparison, and one that
// checks the list's capacity for when fewer than kMaxPieceMoves entries are left. Writes the
// moves of the mover's piece on from at moves[n..] and returns the new count.
template <bool kCapturesOnly, bool kNearFull>
__attribute__((always_inline)) inline int PieceMoves(const uint8_t* sq, int side, int from, int* moves, int n) {
  const int own = SideMark(side), foe = FoeMark(side);
  auto add = [&](int to) {
    if (!kNearFull || n < kMaxMoves) moves[n++] = from + (to << 8);
  };
  // Empty or an opponent piece in all-moves mode; an opponent piece only when capturing.
  auto lands = [&](int to) { return kCapturesOnly ? (sq[to] & foe) != 0 : (sq[to] & own) == 0; };

  switch (sq[from] - own) {
    case kKing:
      for (int j = 0; j < 4; j++) {
        int to = from + kOrthogonalDelta[j];
        if (kPalaceSquare[to] && lands(to)) add(to);
      }
      break;
    case kAdvisor:
      for (int j = 0; j < 4; j++) {
        int to = from + kDiagonalDelta[j];
        if (kPalaceSquare[to] && lands(to)) add(to);
      }
      break;
    case kElephant:
      // Both ends on the own half and on the board: always true for an elephant on one of its
      // seven points, and what keeps one set up elsewhere from leaving the board.
      if (!OnOwnHalf(from, side)) break;
      for (int j = 0; j < 4; j++) {
        int eye = from + kDiagonalDelta[j], to = eye + kDiagonalDelta[j];
        if (kBoardSquare[to] && OnOwnHalf(to, side) && !sq[eye] && lands(to)) add(to);
      }
      break;
    case kHorse:
      // An off-board leg holds 0, and both squares behind it are off the board.
      for (int j = 0; j < 4; j++) {
        if (sq[from + kOrthogonalDelta[j]]) continue;
        for (int k = 0; k < 2; k++) {
          int to = from + kHorseDeltaByLeg[j][k];
          if (kBoardSquare[to] && lands(to)) add(to);
        }
      }
      break;
    case kRook:
      for (int j = 0; j < 4; j++) {
        const int d = kOrthogonalDelta[j];
        int to = from + d;
        for (; kBoardSquare[to] && !sq[to]; to += d)
          if (!kCapturesOnly) add(to);
        if (kBoardSquare[to] && (sq[to] & foe)) add(to);
      }
      break;
    case kCannon:
      for (int j = 0; j < 4; j++) {
        const int d = kOrthogonalDelta[j];
        int to = from + d;
        for (; kBoardSquare[to] && !sq[to]; to += d)
          if (!kCapturesOnly) add(to);
        if (!kBoardSquare[to]) continue;
        for (to += d; kBoardSquare[to] && !sq[to]; to += d) {
        }
        if (kBoardSquare[to] && (sq[to] & foe)) add(to);
      }
      break;
    case kPawn: {
      int to = SquareAhead(from, side);
      if (kBoardSquare[to] && lands(to)) add(to);
      if (!OnOwnHalf(from, side)) {
        if (kBoardSquare[from - 1] && lands(from - 1)) add(from - 1);
        if (kBoardSquare[from + 1] && lands(from + 1)) add(from + 1);
      }
      break;
    }
    default:
      break;
  }
  return n;
}

// Visits the squares in ascending order, eight a word, stopping only where the piece carries
// the mover's mark. The margin is always empty, so rows 3..12 hold every piece.
template <bool kCapturesOnly>
int Generate(const BoardState& pos, int* moves) {
  const uint8_t* sq = pos.squares;
  const uint64_t markBits = 0x0101010101010101ull * uint64_t(SideMark(pos.side));
  int n = 0;
  for (int base = SquareAt(3, 0); base < SquareAt(13, 0); base += 8) {
    uint64_t word;
    memcpy(&word, sq + base, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);  // lowest square in the lowest byte
#endif
    for (uint64_t mine = word & markBits; mine; mine &= mine - 1) {
      const int from = base + (__builtin_ctzll(mine) >> 3);
      n = n <= kMaxMoves - kMaxPieceMoves ? PieceMoves<kCapturesOnly, false>(sq, pos.side, from, moves, n)
                                          : PieceMoves<kCapturesOnly, true>(sq, pos.side, from, moves, n);
    }
  }
  return n;
}

}  // namespace

int ListMoves(const BoardState& pos, int* moves, int capturesOnly) {
  return capturesOnly ? Generate<true>(pos, moves) : Generate<false>(pos, moves);
}

int ListPieceMoves(const BoardState& pos, Square from, int* moves) {
  return PieceMoves<false, false>(pos.squares, pos.side, from, moves, 0);
}
