#include "rules/perft.h"

#include <cstring>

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

}  // namespace

int CountLegalMoves(BoardState& pos) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  const int king = SideMark(pos.side) + kKing;
  // KingUnderAttack looks at the first own king only, and no move but a king's changes which
  // that is. Without a king nothing is ever refused.
  const void* found = memchr(pos.squares, king, 256);
  if (!found) return n;
  const int k = int(static_cast<const uint8_t*>(found) - pos.squares);
  if (KingUnderAttack(pos)) {
    int legal = 0;
    for (int i = 0; i < n; i++) legal += !LeavesKingAttacked(pos, moves[i]);
    return legal;
  }
  // Not in check, a move can only expose the king by changing its lines (a rook, king or cannon
  // ray, where adding a piece can make a cannon screen) or by freeing a horse leg, which lies
  // diagonally next to the king. Pawn attacks do not depend on other pieces.
  const int kingRow = SquareRow(k), kingFile = SquareFile(k);
  int legal = 0;
  for (int i = 0; i < n; i++) {
    const int from = MoveFrom(moves[i]), to = MoveTo(moves[i]);
    const int gap = from - k;
    const bool risky = pos.squares[from] == king || SquareRow(from) == kingRow ||
                       SquareFile(from) == kingFile || SquareRow(to) == kingRow ||
                       SquareFile(to) == kingFile || gap == -17 || gap == -15 || gap == 15 ||
                       gap == 17;
    legal += !risky || !LeavesKingAttacked(pos, moves[i]);
  }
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
    nodes += Perft(pos, depth - 1);
    TakeBackMove(pos);
  }
  return nodes;
}
