#include "rules/perft.h"

#include <cassert>
#include <cstring>

#include "board/tables.h"
#include "rules/movegen.h"

namespace {

// The mover's king is attacked after the move: the board bytes alone decide it, so only they
// are moved and put back.
bool LeavesKingAttacked(BoardState& pos, int move) {
  uint8_t* sq = pos.squares;
  const int from = MoveFrom(move), to = MoveTo(move);
  const uint8_t captured = sq[to];
  sq[to] = sq[from];
  sq[from] = 0;
  const bool attacked = KingUnderAttack(pos);
  sq[from] = sq[to];
  sq[to] = captured;
  return attacked;
}

enum : uint8_t { kRiskyFrom = 1, kRiskyTo = 2 };
// Squares where a move's source or destination can expose the king; all 0 between calls.
uint8_t riskMap[256];

}  // namespace

int CountLegalMoves(BoardState& pos) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  const uint8_t* sq = pos.squares;
  const int king = SideMark(pos.side) + kKing, foe = FoeMark(pos.side);
  // KingUnderAttack looks at the first own king only, and no move but a king's changes which
  // that is. Without a king nothing is ever refused.
  const void* found = memchr(sq, king, 256);
  if (!found) return n;
  const int k = int(static_cast<const uint8_t*>(found) - sq);
  // The last move's record says whether it gave check; a set-up position has to be tested. A
  // second king of the mover is left to the plain test, as its moves can change which king
  // KingUnderAttack finds.
  const MoveRecord& last = pos.records[pos.recordCount - 1];
  const bool inCheck = pos.recordCount > 1 && last.move ? last.inCheck : KingUnderAttack(pos);
  if (inCheck || memchr(sq + k + 1, king, 255 - k)) {
    int legal = 0;
    for (int i = 0; i < n; i++) legal += !LeavesKingAttacked(pos, moves[i]);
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
  // At most 17 line squares, three marks a line, four legs and the king.
  int marked[17 + 12 + 4 + 1], m = 0;
  auto mark = [&](int x, uint8_t kind) {
    riskMap[x] |= kind;
    marked[m++] = x;
  };
  for (int j = 0; j < 4; j++) {
    const int d = kOrthogonalDelta[j];
    int p[3] = {0, 0, 0}, pieces = 0;
    for (int x = k + d; kBoardSquare[x] && pieces < 3; x += d)
      if (sq[x]) p[pieces++] = x;
    if (!p[0]) continue;
    if (sq[p[0]] == foe + kCannon)
      for (int x = k + d; x != p[0]; x += d) mark(x, kRiskyTo);
    if (p[1] && (sq[p[1]] == foe + kRook || sq[p[1]] == foe + kKing)) mark(p[0], kRiskyFrom);
    if (p[2] && sq[p[2]] == foe + kCannon) {
      mark(p[0], kRiskyFrom);
      mark(p[1], kRiskyFrom);
    }
  }
  for (int j = 0; j < 4; j++) {
    if (sq[k + kHorseDeltaByDiagonal[j][0]] == foe + kHorse ||
        sq[k + kHorseDeltaByDiagonal[j][1]] == foe + kHorse)
      mark(k + kDiagonalDelta[j], kRiskyFrom);
  }
  mark(k, kRiskyFrom);  // the king's own moves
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

uint64_t Perft(BoardState& pos, int depth) {
  if (depth <= 0) return 1;
  if (depth == 1) return uint64_t(CountLegalMoves(pos));
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  uint64_t nodes = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    // Debug builds check the incremental state after every make and take-back.
    assert(!PositionFault(pos));
    nodes += Perft(pos, depth - 1);
    TakeBackMove(pos);
    assert(!PositionFault(pos));
  }
  return nodes;
}
