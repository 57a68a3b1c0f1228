#include "board/position.h"

#include <cstring>

#include "board/tables.h"

BoardState position;

void PlacePiece(BoardState& pos, Square sq, int piece) {
  pos.squares[sq] = uint8_t(piece);
  if (IsRedPiece(piece))
    pos.redSum += PieceValue(piece, sq);
  else
    pos.blackSum += PieceValue(piece, sq);
  XorKey(pos.key, PieceKey(piece, sq));
}

void LiftPiece(BoardState& pos, Square sq) {
  int piece = pos.squares[sq];
  pos.squares[sq] = 0;
  if (IsRedPiece(piece))
    pos.redSum -= PieceValue(piece, sq);
  else
    pos.blackSum -= PieceValue(piece, sq);
  XorKey(pos.key, PieceKey(piece, sq));
}

int ShiftPiece(BoardState& pos, Move mv) {
  Square from = MoveFrom(mv), to = MoveTo(mv);
  int captured = pos.squares[to];
  if (captured) LiftPiece(pos, to);
  int piece = pos.squares[from];
  LiftPiece(pos, from);
  PlacePiece(pos, to, piece);
  return captured;
}

void UnshiftPiece(BoardState& pos, Move mv, int captured) {
  Square from = MoveFrom(mv), to = MoveTo(mv);
  int piece = pos.squares[to];
  LiftPiece(pos, to);
  PlacePiece(pos, from, piece);
  if (captured) PlacePiece(pos, to, captured);
}

bool PlayMove(BoardState& pos, Move mv) {
  uint32_t prior = pos.key.slotKey;
  int captured = ShiftPiece(pos, mv);
  if (KingUnderAttack(pos)) {
    UnshiftPiece(pos, mv, captured);
    return false;
  }
  pos.side = 1 - pos.side;
  XorKey(pos.key, SideToMoveKey);
  MoveRecord& rec = pos.records[pos.recordCount];
  rec.move = uint16_t(mv);
  rec.captured = uint8_t(captured);
  rec.inCheck = KingUnderAttack(pos);
  rec.priorSlotKey = prior;
  pos.recordCount++;
  pos.ply++;
  return true;
}

void TakeBackMove(BoardState& pos) {
  pos.ply--;
  pos.side = 1 - pos.side;
  XorKey(pos.key, SideToMoveKey);
  pos.recordCount--;
  const MoveRecord& rec = pos.records[pos.recordCount];
  UnshiftPiece(pos, rec.move, rec.captured);
}

void PlayNullMove(BoardState& pos) {
  uint32_t prior = pos.key.slotKey;
  pos.side = 1 - pos.side;
  XorKey(pos.key, SideToMoveKey);
  pos.records[pos.recordCount] = MoveRecord{0, 0, 0, prior};
  pos.recordCount++;
  pos.ply++;
}

void TakeBackNullMove(BoardState& pos) {
  pos.recordCount--;
  pos.side = 1 - pos.side;
  XorKey(pos.key, SideToMoveKey);
  pos.ply--;
}

bool KingUnderAttack(const BoardState& pos) {
  const int s = pos.side;
  const int own = SideMark(s), opp = FoeMark(s);
  const uint8_t* sq = pos.squares;
  // The first own king in square order; memchr scans the board a word at a time.
  const void* found = memchr(sq, own, 256);
  if (!found) return false;
  const int k = int(static_cast<const uint8_t*>(found) - sq);

  if (sq[SquareAhead(k, s)] == opp + kPawn) return true;
  if (sq[k - 1] == opp + kPawn || sq[k + 1] == opp + kPawn) return true;

  for (int j = 0; j < 4; j++) {
    if (sq[k + kDiagonalDelta[j]]) continue;
    if (sq[k + kHorseDeltaByDiagonal[j][0]] == opp + kHorse) return true;
    if (sq[k + kHorseDeltaByDiagonal[j][1]] == opp + kHorse) return true;
  }

  for (int j = 0; j < 4; j++) {
    const int d = kOrthogonalDelta[j];
    int x = k + d;
    while (kBoardSquare[x] && !sq[x]) x += d;
    if (!kBoardSquare[x]) continue;
    if (sq[x] == opp + kRook || sq[x] == opp + kKing) return true;
    // Anything else is a screen: only a cannon behind it attacks.
    x += d;
    while (kBoardSquare[x] && !sq[x]) x += d;
    if (kBoardSquare[x] && sq[x] == opp + kCannon) return true;
  }
  return false;
}

void SetupPosition(BoardState& pos, const uint8_t* grid) {
  pos.side = kRed;
  pos.ply = 0;
  pos.redSum = pos.blackSum = 0;
  memset(pos.squares, 0, sizeof pos.squares);
  pos.key = KeyTriple{0, 0, 0};
  if (grid) {
    for (int r = 0; r < 10; r++)
      for (int f = 0; f < 9; f++)
        if (grid[9 * r + f]) PlacePiece(pos, (r + 3) * 16 + f + 3, grid[9 * r + f]);
  } else {
    for (int sq = 0; sq < 256; sq++)
      if (kStartPosition[sq]) PlacePiece(pos, sq, kStartPosition[sq]);
  }
  pos.records[0] = MoveRecord{0, 0, uint8_t(KingUnderAttack(pos)), pos.key.slotKey};
  pos.recordCount = 1;
}

const char* PositionFault(const BoardState& pos) {
  KeyTriple key{0, 0, 0};
  int red = 0, black = 0;
  for (int sq = 0; sq < 256; sq++) {
    const int p = pos.squares[sq];
    if (!p) continue;
    if (!kBoardSquare[sq]) return "piece off the board";
    if (!IsPieceCode(p)) return "square holds no piece code";
    XorKey(key, PieceKey(p, sq));
    (IsRedPiece(p) ? red : black) += PieceValue(p, sq);
  }
  if (pos.side) XorKey(key, SideToMoveKey);
  if (key.slotKey != pos.key.slotKey || key.guard1 != pos.key.guard1 || key.guard2 != pos.key.guard2)
    return "key differs from a fresh count";
  if (red != pos.redSum || black != pos.blackSum) return "value sums differ from a fresh count";
  return nullptr;
}

void TrimRecords(BoardState& pos) {
  if (!StackNeedsTrim(pos)) return;
  const int first = pos.recordCount - kRecordsKept;
  pos.records[0] = MoveRecord{0, 0, 0, pos.records[first].priorSlotKey};
  memmove(&pos.records[1], &pos.records[first], kRecordsKept * sizeof(MoveRecord));
  pos.recordCount = kRecordsKept + 1;
}

bool TakeBackGameMove(BoardState& pos) {
  if (pos.recordCount < 2 || pos.records[pos.recordCount - 1].move == 0) return false;
  TakeBackMove(pos);
  return true;
}
