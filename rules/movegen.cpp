// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/movegen.h"

#include <cstring>

#include "board/lines.h"
#include "board/tables.h"

namespace {

// A piece has at most this many moves (a rook or cannon: 8 along its row, 9 along its file).
constexpr int kMaxPieceMoves = 17;

// The destinations of the short-stepping pieces from each square, in the generator's order,
// with the board and palace tests already made. An elephant's list keeps the destinations on
// the same half as its square; the generator allows it only on its own half.
struct StepTables {
  uint8_t kingTo[256][4], kingCount[256];
  uint8_t advisorTo[256][4], advisorCount[256];
  uint8_t elephantTo[256][4], elephantEye[256][4], elephantCount[256];
  uint8_t horseTo[256][4][2], horseCount[256][4];  // by leg, legs in kOrthogonalDelta order
};

constexpr bool OnBoard(int sq) { return sq >= 0 && sq < 256 && sq / 16 >= 3 && sq / 16 <= 12 && sq % 16 >= 3 && sq % 16 <= 11; }
constexpr bool InPalace(int sq) {
  return OnBoard(sq) && sq % 16 >= 6 && sq % 16 <= 8 && (sq / 16 <= 5 || sq / 16 >= 10);
}

constexpr StepTables MakeStepTables() {
  StepTables t{};
  const int orthogonal[4] = {-16, -1, 1, 16};
  const int diagonal[4] = {-17, -15, 15, 17};
  const int horse[4][2] = {{-33, -31}, {-18, 14}, {-14, 18}, {31, 33}};  // kHorseDeltaByLeg
  for (int from = 0; from < 256; from++) {
    if (!OnBoard(from)) continue;
    for (int j = 0; j < 4; j++) {
      if (InPalace(from + orthogonal[j])) t.kingTo[from][t.kingCount[from]++] = uint8_t(from + orthogonal[j]);
      if (InPalace(from + diagonal[j])) t.advisorTo[from][t.advisorCount[from]++] = uint8_t(from + diagonal[j]);
      const int eye = from + diagonal[j], to = eye + diagonal[j];
      if (OnBoard(to) && ((from ^ to) & 0x80) == 0) {
        t.elephantEye[from][t.elephantCount[from]] = uint8_t(eye);
        t.elephantTo[from][t.elephantCount[from]++] = uint8_t(to);
      }
      for (int k = 0; k < 2; k++)
        if (OnBoard(from + horse[j][k])) t.horseTo[from][j][t.horseCount[from][j]++] = uint8_t(from + horse[j][k]);
    }
  }
  return t;
}

constexpr StepTables kSteps = MakeStepTables();

// The moves of a rook or cannon on from along direction kJ: the empty squares up to the ray's
// first piece or wall, then the first (rook) or the second (cannon) of them if it is the
// opponent's. Walls hold 0, so they are never taken.
// Counting, only the number of moves is kept: the empty squares of a ray are its length.
template <bool kCapturesOnly, bool kNearFull, bool kCount, bool kRookMoves, int kJ>
__attribute__((always_inline)) inline int SliderMoves(const BoardState& pos, int from, int foe, int* moves, int n) {
  constexpr int d = kJ == 0 ? -16 : kJ == 1 ? -1 : kJ == 2 ? 1 : 16;
  const uint32_t bits = RayBits(pos, from, kJ);
  const int nearest = NearestBit(bits, kJ);
  const int first = LineSquare(from, kJ, nearest);
  if (kCount && !kCapturesOnly) {
    const int own = kJ == 0 || kJ == 3 ? from >> 4 : from & 15;
    n += (kJ < 2 ? own - nearest : nearest - own) - 1;
  } else if (!kCapturesOnly) {
    for (int to = from + d; to != first; to += d)
      if (!kNearFull || n < kMaxMoves) moves[n++] = from + (to << 8);
  }
  const int target = kRookMoves ? first : LineSquare(from, kJ, NearestBit(DropNearestBit(bits, kJ), kJ));
  if (pos.squares[target] & foe) {
    if (kCount)
      n++;
    else if (!kNearFull || n < kMaxMoves)
      moves[n++] = from + (target << 8);
  }
  return n;
}

// One generator per mode, so the landing test compiles to a single comparison, and one that
// checks the list's capacity for when fewer than kMaxPieceMoves entries are left. Writes the
// moves of the mover's piece on from, of the given kind, at moves[n..] and returns the new
// count; a caller that knows the kind passes it as a constant and the switch folds away.
template <bool kCapturesOnly, bool kNearFull, bool kCount = false>
__attribute__((always_inline)) inline int KindMoves(const BoardState& pos, int kind, int from, int* moves, int n) {
  const uint8_t* sq = pos.squares;
  const int side = pos.side;
  const int own = SideMark(side), foe = FoeMark(side);
  auto add = [&](int to) {
    if (kCount)
      n++;
    else if (!kNearFull || n < kMaxMoves)
      moves[n++] = from + (to << 8);
  };
  // Empty or an opponent piece in all-moves mode; an opponent piece only when capturing.
  auto lands = [&](int to) { return kCapturesOnly ? (sq[to] & foe) != 0 : (sq[to] & own) == 0; };

  switch (kind) {
    case kKing:
      for (int j = 0; j < kSteps.kingCount[from]; j++)
        if (lands(kSteps.kingTo[from][j])) add(kSteps.kingTo[from][j]);
      break;
    case kAdvisor:
      for (int j = 0; j < kSteps.advisorCount[from]; j++)
        if (lands(kSteps.advisorTo[from][j])) add(kSteps.advisorTo[from][j]);
      break;
    case kElephant:
      // Both ends on the own half: always true for an elephant on one of its seven points, and
      // what keeps one set up elsewhere from leaving its half.
      if (!OnOwnHalf(from, side)) break;
      for (int j = 0; j < kSteps.elephantCount[from]; j++)
        if (!sq[kSteps.elephantEye[from][j]] && lands(kSteps.elephantTo[from][j])) add(kSteps.elephantTo[from][j]);
      break;
    case kHorse:
      // An off-board leg holds 0, and both squares behind it are off the board.
      for (int j = 0; j < 4; j++) {
        if (sq[from + kOrthogonalDelta[j]]) continue;
        for (int k = 0; k < kSteps.horseCount[from][j]; k++)
          if (lands(kSteps.horseTo[from][j][k])) add(kSteps.horseTo[from][j][k]);
      }
      break;
    case kRook:
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, true, 0>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, true, 1>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, true, 2>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, true, 3>(pos, from, foe, moves, n);
      break;
    case kCannon:
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, false, 0>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, false, 1>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, false, 2>(pos, from, foe, moves, n);
      n = SliderMoves<kCapturesOnly, kNearFull, kCount, false, 3>(pos, from, foe, moves, n);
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

template <bool kCapturesOnly, bool kNearFull, bool kCount = false>
__attribute__((always_inline)) inline int PieceMoves(const BoardState& pos, int from, int* moves, int n) {
  return KindMoves<kCapturesOnly, kNearFull, kCount>(pos, pos.squares[from] - SideMark(pos.side), from, moves, n);
}

// The moves of every piece of one kind of the side to move, counted from the piece list.
template <int kKind>
inline int CountKind(const BoardState& pos, int n) {
  const int code = SideMark(pos.side) + kKind - 8;
  const uint8_t* list = pos.pieceSquares[code];
  for (int i = 0, count = pos.pieceCounts[code]; i < count; i++)
    n = KindMoves<false, false, true>(pos, kKind, list[i], nullptr, n);
  return n;
}

// The captures of every piece of one kind of the side to move, at moves[n..], in list order.
template <int kKind>
inline int KindCaptures(const BoardState& pos, int* moves, int n) {
  const int code = SideMark(pos.side) + kKind - 8;
  const uint8_t* list = pos.pieceSquares[code];
  for (int i = 0, count = pos.pieceCounts[code]; i < count; i++)
    n = KindMoves<true, false>(pos, kKind, list[i], moves, n);
  return n;
}

// The captures-only list for a side of at most 16 pieces, which have at most 8 captures each,
// so that the list is never cut: kind by kind, so no piece needs telling apart, then put in
// the generator's order by a stable sort on the source square (each piece's captures are
// written together, in its own order).
int ListCapturesByKind(const BoardState& pos, int* moves) {
  int n = KindCaptures<kKing>(pos, moves, 0);
  n = KindCaptures<kAdvisor>(pos, moves, n);
  n = KindCaptures<kElephant>(pos, moves, n);
  n = KindCaptures<kHorse>(pos, moves, n);
  n = KindCaptures<kRook>(pos, moves, n);
  n = KindCaptures<kCannon>(pos, moves, n);
  n = KindCaptures<kPawn>(pos, moves, n);
  for (int i = 1; i < n; i++) {
    const int m = moves[i];
    int j = i - 1;
    for (; j >= 0 && MoveFrom(moves[j]) > MoveFrom(m); j--) moves[j + 1] = moves[j];
    moves[j + 1] = m;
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
      n = n <= kMaxMoves - kMaxPieceMoves ? PieceMoves<kCapturesOnly, false>(pos, from, moves, n)
                                          : PieceMoves<kCapturesOnly, true>(pos, from, moves, n);
    }
  }
  return n;
}

// The squares a move other than the king's must land on to end one check, and the screen that
// may leave instead: every legal move of a side in check ends each check, so passing one
// check's test is necessary. Found for the first attack in KingUnderAttack's order: a pawn (its
// square), a horse (its square and its leg), a rook or king along a line (the squares up to it),
// a cannon (the squares up to it, or its screen leaving). False when the king is not attacked.
struct CheckEnds {
  uint64_t targets[4];
  uint32_t rows, files;  // bit r, bit f: some target lies on row r, on file f
  int screen;
};

bool FindCheck(const BoardState& pos, int k, CheckEnds& c) {
  const uint8_t* sq = pos.squares;
  const int s = pos.side, opp = FoeMark(s);
  c.targets[0] = c.targets[1] = c.targets[2] = c.targets[3] = 0;
  c.rows = c.files = 0;
  c.screen = 0;
  auto target = [&](int x) {
    c.targets[x >> 6] |= 1ull << (x & 63);
    c.rows |= 1u << (x >> 4);
    c.files |= 1u << (x & 15);
  };
  const int pawns[3] = {SquareAhead(k, s), k - 1, k + 1};
  for (const int x : pawns)
    if (sq[x] == opp + kPawn) {
      target(x);
      return true;
    }
  for (int j = 0; j < 4; j++) {
    if (sq[k + kDiagonalDelta[j]]) continue;
    for (int i = 0; i < 2; i++) {
      const int x = k + kHorseDeltaByDiagonal[j][i];
      if (sq[x] == opp + kHorse) {
        target(x);
        target(k + kDiagonalDelta[j]);
        return true;
      }
    }
  }
  for (int j = 0; j < 4; j++) {
    int first, second;
    RayEnds(pos, k, j, first, second);
    int end = 0;
    if (sq[first] == opp + kRook || sq[first] == opp + kKing) {
      end = first;
    } else if (sq[second] == opp + kCannon) {
      end = second;
      c.screen = first;
    }
    if (!end) continue;
    for (int x = k + kOrthogonalDelta[j];; x += kOrthogonalDelta[j]) {
      target(x);
      if (x == end) return true;
    }
  }
  return false;
}

// The moves of the piece on from that land on a target, or all of them (its king, the
// screen), at moves[n..]; returns the new count. listed counts the whole list's moves.
inline int KeptMoves(const BoardState& pos, const CheckEnds& c, int from, bool all, int* moves, int n, int& listed) {
  int own[kMaxPieceMoves];
  const int count = PieceMoves<false, false>(pos, from, own, 0);
  for (int i = 0; i < count && listed < kMaxMoves; i++, listed++) {
    const int to = MoveTo(own[i]);
    if (all || ((c.targets[to >> 6] >> (to & 63)) & 1)) moves[n++] = own[i];
  }
  return n;
}

// False when the piece of that kind on from cannot land on any target: a rook or cannon on no
// target's row or file, a short-stepping piece more than two rows or files from every target.
inline bool MayReach(const CheckEnds& c, int kind, int from) {
  const int r = from >> 4, f = from & 15;
  if (kind == kRook || kind == kCannon) return ((c.rows >> r) | (c.files >> f)) & 1;
  return ((c.rows >> (r - 2)) & 0x1F) && ((c.files >> (f - 2)) & 0x1F);
}

// Every piece's moves filtered, counting the whole list to its capacity: for a side with so
// many pieces that the whole list may be cut.
int ListEvasionsCut(const BoardState& pos, const CheckEnds& c, int* moves) {
  const uint8_t* sq = pos.squares;
  const int king = SideMark(pos.side) + kKing;
  int n = 0, listed = 0;
  for (int from = SquareAt(3, 0); from < SquareAt(13, 0) && listed < kMaxMoves; from++)
    if (sq[from] & SideMark(pos.side)) n = KeptMoves(pos, c, from, sq[from] == king || from == c.screen, moves, n, listed);
  return n;
}

}  // namespace

int ListEvasions(const BoardState& pos, int* moves) {
  const int k = pos.kingSquare[pos.side];
  CheckEnds c;
  // A second king's moves can change which king counts: those sides get the whole list.
  if (!k || pos.kingCount[pos.side] > 1 || !FindCheck(pos, k, c)) return ListMoves(pos, moves, 0);
  const uint8_t* sq = pos.squares;
  const int own = SideMark(pos.side);
  const uint64_t markBits = 0x0101010101010101ull * uint64_t(own);
  // Pieces other than the king and the screen that cannot reach a target are skipped. bound
  // counts the whole list's moves, a skipped piece at the most it could have (a horse's eight
  // for a short-stepping piece): while it stays below the capacity, the whole list is not cut.
  int n = 0, bound = 0;
  for (int base = SquareAt(3, 0); base < SquareAt(13, 0); base += 8) {
    uint64_t word;
    memcpy(&word, sq + base, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    for (uint64_t mine = word & markBits; mine; mine &= mine - 1) {
      if (bound > kMaxMoves - kMaxPieceMoves) return ListEvasionsCut(pos, c, moves);
      const int from = base + (__builtin_ctzll(mine) >> 3), kind = sq[from] - own;
      const bool all = kind == kKing || from == c.screen;
      if (!all && !MayReach(c, kind, from)) {
        bound += kind == kRook || kind == kCannon ? kMaxPieceMoves : 8;
        continue;
      }
      int listed = 0;
      n = KeptMoves(pos, c, from, all, moves, n, listed);
      bound += listed;
    }
  }
  return bound < kMaxMoves ? n : ListEvasionsCut(pos, c, moves);
}

int ListMoves(const BoardState& pos, int* moves, int capturesOnly) {
  if (capturesOnly) {
    // The side's seven counts start at its mark less 8; the offset is taken first, as the
    // pointer may not pass the end of the array even for a moment.
    const uint8_t* counts = pos.pieceCounts + (SideMark(pos.side) - 8);
    const int pieces = counts[0] + counts[1] + counts[2] + counts[3] + counts[4] + counts[5] + counts[6];
    return pieces <= 16 ? ListCapturesByKind(pos, moves) : Generate<true>(pos, moves);
  }
  return Generate<false>(pos, moves);
}

int CountMoves(const BoardState& pos) {
  // Kind by kind, as the order does not matter, so no piece needs telling apart.
  int n = CountKind<kKing>(pos, 0);
  n = CountKind<kAdvisor>(pos, n);
  n = CountKind<kElephant>(pos, n);
  n = CountKind<kHorse>(pos, n);
  n = CountKind<kRook>(pos, n);
  n = CountKind<kCannon>(pos, n);
  return CountKind<kPawn>(pos, n);
}

int ListPieceMoves(const BoardState& pos, Square from, int* moves) {
  return PieceMoves<false, false>(pos, from, moves, 0);
}
