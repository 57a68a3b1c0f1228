#include "rules/legality.h"

#include "board/tables.h"

// Both tables are indexed by to - from + 256.
namespace {

struct DisplacementTables {
  uint8_t stepKind[512];  // 1 king step, 2 advisor step, 3 elephant step
  int8_t horseLeg[512];   // step from the source to the horse's leg, 0 for no horse move
};

constexpr DisplacementTables MakeTables() {
  DisplacementTables t{};
  const int kings[4] = {-16, -1, 1, 16};
  const int advisors[4] = {-17, -15, 15, 17};
  const int elephants[4] = {-34, -30, 30, 34};
  for (int j = 0; j < 4; j++) {
    t.stepKind[kings[j] + 256] = 1;
    t.stepKind[advisors[j] + 256] = 2;
    t.stepKind[elephants[j] + 256] = 3;
  }
  const int horse[8][2] = {{-33, -16}, {-31, -16}, {-18, -1}, {-14, 1},
                           {14, -1},   {18, 1},    {31, 16},  {33, 16}};
  for (int j = 0; j < 8; j++) t.horseLeg[horse[j][0] + 256] = int8_t(horse[j][1]);
  return t;
}

constexpr DisplacementTables kTables = MakeTables();

}  // namespace

const uint8_t* const kStepKind = kTables.stepKind;
const int8_t* const kHorseLeg = kTables.horseLeg;

int IsPseudoLegal(const BoardState& pos, int move) {
  // Only 16-bit values name two squares; anything wider would index past the board.
  if (move & ~0xFFFF) return 0;
  const int from = MoveFrom(move), to = MoveTo(move);
  const int side = pos.side, own = SideMark(side);
  const uint8_t* sq = pos.squares;
  if (!(sq[from] & own)) return 0;
  if (sq[to] & own) return 0;
  if (!kBoardSquare[to]) return 0;
  const int delta = to - from + 256;
  switch (sq[from] - own) {
    case kKing:
      return kPalaceSquare[to] && kStepKind[delta] == 1;
    case kAdvisor:
      return kPalaceSquare[to] && kStepKind[delta] == 2;
    case kElephant:
      // The same rule as the generator: both ends on the mover's own half.
      return kStepKind[delta] == 3 && OnOwnHalf(from, side) && OnOwnHalf(to, side) && !sq[(from + to) / 2];
    case kHorse:
      return kHorseLeg[delta] && !sq[from + kHorseLeg[delta]];
    case kRook:
    case kCannon: {
      int d;
      if (OnOneRow(from, to))
        d = to > from ? 1 : -1;
      else if (OnOneFile(from, to))
        d = to > from ? 16 : -16;
      else
        return 0;
      int x = from + d;
      while (x != to && !sq[x]) x += d;
      if (x == to) return sq[to] == 0 || sq[from] - own == kRook;
      if (sq[from] - own == kRook || !sq[to]) return 0;
      for (x += d; x != to && !sq[x]; x += d) {
      }
      return x == to;
    }
    case kPawn:
      if (to == SquareAhead(from, side)) return 1;
      return !OnOwnHalf(to, side) && (to == from - 1 || to == from + 1);
    default:
      return 0;
  }
}
