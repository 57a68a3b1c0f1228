// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/legality.h"

#include "board/tables.h"
#include "rules/movegen.h"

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

namespace {

// The mover's king is attacked after the move. The board bytes and the king's square alone
// decide it, so only they are changed and put back; a side with two kings has its move made
// in full, as it can change which king counts.
bool LeavesKingAttacked(BoardState& pos, int move) {
  uint8_t* sq = pos.squares;
  const int from = MoveFrom(move), to = MoveTo(move);
  const int k = pos.kingSquare[pos.side];
  if (pos.kingCount[pos.side] > 1 && sq[from] == SideMark(pos.side) + kKing) {
    const int captured = ShiftPiece(pos, move);
    const bool attacked = KingUnderAttack(pos);
    UnshiftPiece(pos, move, captured);
    return attacked;
  }
  const uint8_t captured = sq[to];
  sq[to] = sq[from];
  sq[from] = 0;
  // The source empties; the destination's bit changes only when it was empty.
  const uint16_t fromRow = pos.rowBits[from >> 4], fromFile = pos.fileBits[from & 15];
  const uint16_t toRow = pos.rowBits[to >> 4], toFile = pos.fileBits[to & 15];
  pos.rowBits[from >> 4] = uint16_t(fromRow & ~(1u << (from & 15)));
  pos.fileBits[from & 15] = uint16_t(fromFile & ~(1u << (from >> 4)));
  pos.rowBits[to >> 4] |= uint16_t(1u << (to & 15));
  pos.fileBits[to & 15] |= uint16_t(1u << (to >> 4));
  if (from == k) pos.kingSquare[pos.side] = uint8_t(to);
  const bool attacked = KingUnderAttack(pos);
  pos.kingSquare[pos.side] = uint8_t(k);
  // Saved before either change, so restoring them holds when from and to share a line.
  pos.rowBits[to >> 4] = toRow;
  pos.fileBits[to & 15] = toFile;
  pos.rowBits[from >> 4] = fromRow;
  pos.fileBits[from & 15] = fromFile;
  sq[from] = sq[to];
  sq[to] = captured;
  return attacked;
}

enum : uint8_t { kRiskyFrom = 1, kRiskyTo = 2 };
// Squares where a move's source or destination can expose the king; all 0 between calls.
uint8_t riskMap[256];

}  // namespace

int CountLegalMoves(BoardState& pos) {
  // Counted first, listed only where moves must be looked at one by one.
  const int total = CountMoves(pos);
  int moves[kMaxMoves];
  const uint8_t* sq = pos.squares;
  const int foe = FoeMark(pos.side);
  // KingUnderAttack looks at the first own king only, and no move but a king's changes which
  // that is. Without a king nothing is ever refused.
  const int k = pos.kingSquare[pos.side];
  if (!k) return total < kMaxMoves ? total : kMaxMoves;
  // The last move's record says whether it gave check; a set-up position has to be tested. A
  // second king of the mover is left to the plain test, as its moves can change which king
  // KingUnderAttack finds.
  const MoveRecord& last = pos.records[pos.recordCount - 1];
  const bool inCheck = pos.recordCount > 1 && last.move ? last.inCheck : KingUnderAttack(pos);
  if (inCheck || pos.kingCount[pos.side] > 1) {
    const int n = ListMoves(pos, moves, 0);
    const int king = SideMark(pos.side) + kKing;
    int legal = 0;
    for (int i = 0; i < n; i++) {
      const int from = MoveFrom(moves[i]), to = MoveTo(moves[i]);
      if (inCheck && sq[from] != king && !MayMeetCheck(k, from, to)) continue;
      legal += !LeavesKingAttacked(pos, moves[i]);
    }
    return legal;
  }

  // Not in check, a move other than the king's can expose the king only through its lines or a
  // horse leg; pawn attacks do not depend on other pieces. Along a line with pieces P1, P2, P3
  // from the king outward, where P1 is no rook or king and P2 no cannon of the opponent:
  // - entering an empty square before P1 makes P1 the second piece: risky if it is a cannon;
  // - leaving P1 makes P2 the first piece and P3 the second: risky if P2 is a rook or king or
  //   P3 a cannon;
  // - leaving P2 makes P3 the second piece: risky if it is a cannon;
  // - entering between P1 and P2, or beyond, and taking P1 or P2, change nothing that attacks.
  // A leg square next to the king is risky to leave when an opposing horse stands behind it.
  // Risky sources: at most two a line, four legs and the king, each once.
  int sources[2 * 4 + 4 + 1], ns = 0;
  int firsts[4] = {0, 0, 0, 0};  // a cannon first on a line, with empty squares before it
  for (int j = 0; j < 4; j++) {
    const int d = kOrthogonalDelta[j];
    int p[3] = {0, 0, 0}, pieces = 0;
    for (int x = k + d; kBoardSquare[x] && pieces < 3; x += d)
      if (sq[x]) p[pieces++] = x;
    if (!p[0]) continue;
    if (sq[p[0]] == foe + kCannon && p[0] != k + d) firsts[j] = p[0];
    const bool behindCannon = p[2] && sq[p[2]] == foe + kCannon;
    if (behindCannon || (p[1] && (sq[p[1]] == foe + kRook || sq[p[1]] == foe + kKing))) sources[ns++] = p[0];
    if (behindCannon) sources[ns++] = p[1];
  }
  for (int j = 0; j < 4; j++) {
    if (sq[k + kHorseDeltaByDiagonal[j][0]] == foe + kHorse ||
        sq[k + kHorseDeltaByDiagonal[j][1]] == foe + kHorse)
      sources[ns++] = k + kDiagonalDelta[j];
  }
  sources[ns++] = k;  // the king's own moves

  // With no risky destination, only the moves of the pieces on risky sources need trying, and
  // a full list holds them all.
  if (!(firsts[0] | firsts[1] | firsts[2] | firsts[3]) && total < kMaxMoves) {
    const int own = SideMark(pos.side);
    int legal = total;
    for (int i = 0; i < ns; i++) {
      if (!(sq[sources[i]] & own)) continue;
      int mine[kMaxMoves];
      const int c = ListPieceMoves(pos, sources[i], mine);
      for (int e = 0; e < c; e++) legal -= LeavesKingAttacked(pos, mine[e]);
    }
    return legal;
  }

  const int n = ListMoves(pos, moves, 0);
  int marked[17 + 2 * 4 + 4 + 1], m = 0;
  auto mark = [&](int x, uint8_t kind) {
    riskMap[x] |= kind;
    marked[m++] = x;
  };
  for (int j = 0; j < 4; j++)
    if (firsts[j])
      for (int x = k + kOrthogonalDelta[j]; x != firsts[j]; x += kOrthogonalDelta[j]) mark(x, kRiskyTo);
  for (int i = 0; i < ns; i++) mark(sources[i], kRiskyFrom);
  int legal = 0;
  for (int i = 0; i < n; i++) {
    const int from = MoveFrom(moves[i]), to = MoveTo(moves[i]);
    if ((riskMap[from] & kRiskyFrom) | (riskMap[to] & kRiskyTo))
      legal += !LeavesKingAttacked(pos, moves[i]);
    else
      legal++;
  }
  for (int i = 0; i < m; i++) riskMap[marked[i]] = 0;
  return legal;
}

int ListLegalMoves(BoardState& pos, int* legal) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    TakeBackMove(pos);
    legal[count++] = moves[i];
  }
  return count;
}
