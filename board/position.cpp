// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/position.h"

#include <cstring>

#include "board/lines.h"
#include "board/tables.h"

BoardState position;

static inline bool IsKingCode(int piece) { return piece == 8 + kKing || piece == 16 + kKing; }

void ClearBoard(BoardState& pos) {
  memset(pos.squares, 0, sizeof pos.squares);
  memset(pos.pieceCounts, 0, sizeof pos.pieceCounts);
  for (int i = 0; i < 16; i++) {
    pos.rowBits[i] = kRowWalls;
    pos.fileBits[i] = kFileWalls;
  }
  pos.redSum = pos.blackSum = 0;
  pos.kingSquare[0] = pos.kingSquare[1] = 0;
  pos.kingCount[0] = pos.kingCount[1] = 0;
  pos.key = KeyTriple{0, 0, 0};
}

namespace {

// The king bookkeeping of PlacePiece and LiftPiece, out of the way of the other pieces.
__attribute__((noinline)) void KingPlaced(BoardState& pos, Square sq, int piece) {
  const int s = piece >> 4;
  if (!pos.kingCount[s]++ || sq < pos.kingSquare[s]) pos.kingSquare[s] = uint8_t(sq);
}

__attribute__((noinline)) void KingLifted(BoardState& pos, Square sq, int piece) {
  const int s = piece >> 4;
  if (--pos.kingCount[s] == 0) {
    pos.kingSquare[s] = 0;
  } else if (sq == pos.kingSquare[s]) {
    // The first king left: the next one in square order stands after it.
    const void* next = memchr(pos.squares + sq + 1, piece, 255 - sq);
    pos.kingSquare[s] = uint8_t(static_cast<const uint8_t*>(next) - pos.squares);
  }
}

inline void SetBits(BoardState& pos, Square sq) {
  pos.rowBits[sq >> 4] |= uint16_t(1u << (sq & 15));
  pos.fileBits[sq & 15] |= uint16_t(1u << (sq >> 4));
}

inline void ClearBits(BoardState& pos, Square sq) {
  pos.rowBits[sq >> 4] &= uint16_t(~(1u << (sq & 15)));
  pos.fileBits[sq & 15] &= uint16_t(~(1u << (sq >> 4)));
}

inline void AddToList(BoardState& pos, Square sq, int piece) {
  const int i = pos.pieceCounts[piece - 8]++;
  pos.pieceSquares[piece - 8][i] = uint8_t(sq);
  pos.listIndex[sq] = uint8_t(i);
}

// The list's last entry fills the gap.
inline void RemoveFromList(BoardState& pos, Square sq, int piece) {
  uint8_t* list = pos.pieceSquares[piece - 8];
  const int i = pos.listIndex[sq], last = list[--pos.pieceCounts[piece - 8]];
  list[i] = uint8_t(last);
  pos.listIndex[last] = uint8_t(i);
}

inline void MoveInList(BoardState& pos, Square from, Square to, int piece) {
  const int i = pos.listIndex[from];
  pos.pieceSquares[piece - 8][i] = uint8_t(to);
  pos.listIndex[to] = uint8_t(i);
}

inline void Place(BoardState& pos, Square sq, int piece) {
  pos.squares[sq] = uint8_t(piece);
  SetBits(pos, sq);
  AddToList(pos, sq, piece);
  if (IsKingCode(piece)) KingPlaced(pos, sq, piece);
  if (IsRedPiece(piece))
    pos.redSum += PieceValue(piece, sq);
  else
    pos.blackSum += PieceValue(piece, sq);
  XorKey(pos.key, PieceKey(piece, sq));
}

inline void Lift(BoardState& pos, Square sq) {
  int piece = pos.squares[sq];
  pos.squares[sq] = 0;
  ClearBits(pos, sq);
  RemoveFromList(pos, sq, piece);
  if (IsKingCode(piece)) KingLifted(pos, sq, piece);
  if (IsRedPiece(piece))
    pos.redSum -= PieceValue(piece, sq);
  else
    pos.blackSum -= PieceValue(piece, sq);
  XorKey(pos.key, PieceKey(piece, sq));
}

// The board's share of moving a piece from `from` to the empty square `to`: squares, line
// words and kings, not the sums or the key.
__attribute__((always_inline)) inline void BareSlide(BoardState& pos, Square from, Square to) {
  const int piece = pos.squares[from];
  pos.squares[from] = 0;
  ClearBits(pos, from);
  pos.squares[to] = uint8_t(piece);
  SetBits(pos, to);
  MoveInList(pos, from, to, piece);
  if (IsKingCode(piece)) {
    KingLifted(pos, from, piece);
    KingPlaced(pos, to, piece);
  }
}

// Moves the piece from `from` to the empty square `to`: one colour test and one king test for
// both squares.
__attribute__((always_inline)) inline void Slide(BoardState& pos, Square from, Square to) {
  const int piece = pos.squares[from];
  pos.squares[from] = 0;
  ClearBits(pos, from);
  const bool king = IsKingCode(piece);
  if (king) KingLifted(pos, from, piece);
  pos.squares[to] = uint8_t(piece);
  SetBits(pos, to);
  MoveInList(pos, from, to, piece);
  if (king) KingPlaced(pos, to, piece);
  if (IsRedPiece(piece))
    pos.redSum += kPieceSquareValue[piece - 8][to] - kPieceSquareValue[piece - 8][from];
  else
    pos.blackSum += kPieceSquareValue[piece - 16][RotateSquare(to)] - kPieceSquareValue[piece - 16][RotateSquare(from)];
  XorKey(pos.key, PieceKey(piece, from));
  XorKey(pos.key, PieceKey(piece, to));
}

}  // namespace

void PlacePiece(BoardState& pos, Square sq, int piece) { Place(pos, sq, piece); }

void LiftPiece(BoardState& pos, Square sq) { Lift(pos, sq); }

namespace {

// ShiftPiece and UnshiftPiece, inlined into making and taking back moves.
__attribute__((always_inline)) inline int Shift(BoardState& pos, Move mv) {
  Square from = MoveFrom(mv), to = MoveTo(mv);
  int captured = pos.squares[to];
  if (captured) Lift(pos, to);
  Slide(pos, from, to);
  return captured;
}

__attribute__((always_inline)) inline void Unshift(BoardState& pos, Move mv, int captured) {
  Square from = MoveFrom(mv), to = MoveTo(mv);
  Slide(pos, to, from);
  if (captured) Place(pos, to, captured);
}

// Unshift for the board alone, and the key and sums saved before the move put back.
__attribute__((always_inline)) inline void Restore(BoardState& pos, Move mv, int captured, const UndoRecord& undo) {
  const Square from = MoveFrom(mv), to = MoveTo(mv);
  BareSlide(pos, to, from);
  if (captured) {
    pos.squares[to] = uint8_t(captured);
    SetBits(pos, to);
    AddToList(pos, to, captured);
    if (IsKingCode(captured)) KingPlaced(pos, to, captured);
  }
  pos.key = undo.key;
  pos.redSum = undo.redSum;
  pos.blackSum = undo.blackSum;
}

}  // namespace

int ShiftPiece(BoardState& pos, Move mv) { return Shift(pos, mv); }

void UnshiftPiece(BoardState& pos, Move mv, int captured) { Unshift(pos, mv, captured); }

namespace {

// 1 + the direction from a toward b when they share a row or file (see board/lines.h), else 0.
inline int LineDirection(int a, int b) {
  if (OnOneRow(a, b)) return b > a ? 3 : 2;
  if (OnOneFile(a, b)) return b > a ? 4 : 1;
  return 0;
}

// The attacks KingUnderAttack finds along one line from k: the first piece a rook or king of
// the attacker (mark att), or the second a cannon. Walls hold 0 and match no piece.
__attribute__((always_inline)) inline bool LineAttacked(const BoardState& pos, int k, int j, int att) {
  int first, second;
  RayEnds(pos, k, j, first, second);
  const int p = pos.squares[first];
  return p == att + kRook || p == att + kKing || pos.squares[second] == att + kCannon;
}

// By x - k + 256, for a square x near k: legOf tells 1 + j when x is the leg k +
// kDiagonalDelta[j], horseLeg the step from k to the leg of a horse on x that could attack k.
struct NearKingTables {
  uint8_t legOf[512];
  int8_t horseLeg[512];
};
constexpr NearKingTables MakeNearKingTables() {
  NearKingTables t{};
  const int diagonals[4] = {-17, -15, 15, 17};
  const int horses[4][2] = {{-33, -18}, {-31, -14}, {14, 31}, {18, 33}};  // kHorseDeltaByDiagonal
  for (int j = 0; j < 4; j++) {
    t.legOf[diagonals[j] + 256] = uint8_t(1 + j);
    t.horseLeg[horses[j][0] + 256] = t.horseLeg[horses[j][1] + 256] = int8_t(diagonals[j]);
  }
  return t;
}
constexpr NearKingTables kNear = MakeNearKingTables();

// A horse of the attacker behind the square leg, when it is a leg next to k and now empty.
inline bool LegAttacked(const uint8_t* sq, int k, int leg, int att) {
  const int j = kNear.legOf[leg - k + 256] - 1;
  if (j < 0) return false;
  return sq[k + kHorseDeltaByDiagonal[j][0]] == att + kHorse || sq[k + kHorseDeltaByDiagonal[j][1]] == att + kHorse;
}

// KingUnderAttack for the king on k after a move from `from` to `to`, given that the king
// stayed where it was and was not attacked before. Only lines through either square and a leg
// vacated by the move can have changed; the moved piece itself is the attacker's when
// movedAttacker is set, and then attacks as a horse or a pawn from `to` too. Entering a square
// that held a piece changes no line unless the piece entering attacks.
bool AttackedAfterMove(const BoardState& pos, int k, int att, int from, int to, int captured, bool movedAttacker) {
  if (!k) return false;
  const uint8_t* sq = pos.squares;
  const int d1 = LineDirection(k, from);
  if (d1 && LineAttacked(pos, k, d1 - 1, att)) return true;
  const int d2 = LineDirection(k, to);
  if (d2 && d2 != d1 && (movedAttacker || !captured) && LineAttacked(pos, k, d2 - 1, att)) return true;
  if (LegAttacked(sq, k, from, att)) return true;
  if (!movedAttacker) return false;
  const int piece = sq[to];
  if (piece == att + kHorse) {
    const int leg = kNear.horseLeg[to - k + 256];
    if (leg && !sq[k + leg]) return true;
  } else if (piece == att + kPawn) {
    const int side = att == SideMark(kRed) ? kBlack : kRed;  // the attacked side
    if (to == SquareAhead(k, side) || to == k - 1 || to == k + 1) return true;
  }
  return false;
}

// Whether AttackedAfterMove can find anything, in a few table reads and compares, so that the
// common move far from both kings costs no call. Only a line through the king and the source
// or the destination (a screen entering an empty square, or an attacker arriving), a leg the
// move leaves, and for the moved attacker a horse's square near the king can matter: a pawn's
// attacks come from squares on the king's lines.
__attribute__((always_inline)) inline bool MayExpose(int k, int from, int to, int captured) {
  return k && (OnOneRow(k, from) || OnOneFile(k, from) || kNear.legOf[from - k + 256] ||
               (!captured && (OnOneRow(k, to) || OnOneFile(k, to))));
}

__attribute__((always_inline)) inline bool MayGiveCheck(int k, int from, int to) {
  return k && (OnOneRow(k, from) || OnOneFile(k, from) || OnOneRow(k, to) || OnOneFile(k, to) ||
               kNear.legOf[from - k + 256] || kNear.horseLeg[to - k + 256]);
}

}  // namespace

bool MayMeetCheck(Square k, Square from, Square to) {
  // Landing on a leg blocks a horse, landing on a horse takes it.
  return LineDirection(k, to) || LineDirection(k, from) || kNear.legOf[to - k + 256] || kNear.horseLeg[to - k + 256];
}

bool PlayMove(BoardState& pos, Move mv) {
  uint32_t prior = pos.key.slotKey;
  const int s = pos.side, from = MoveFrom(mv), to = MoveTo(mv);
  const bool kingMoves = pos.squares[from] == SideMark(s) + kKing;
  // A position a move led to has the side not to move unattacked, and its record tells whether
  // the side to move is attacked; after a null move that followed a move, the side to move is
  // not, and the record before tells about the other. When both kings are known unattacked,
  // only what the move changes needs looking at.
  const int h = pos.recordCount;
  const MoveRecord& last = pos.records[h - 1];
  const bool afterNull = h > 2 && !last.move && pos.records[h - 2].move;
  const bool moverSafe = (h > 1 && last.move && !last.inCheck) || afterNull;
  const bool otherSafe = (h > 1 && last.move) || (afterNull && !pos.records[h - 2].inCheck);
  if (h > 1 && last.move && last.inCheck && !kingMoves && !MayMeetCheck(pos.kingSquare[s], from, to)) return false;
  UndoRecord& undo = pos.undo[h];
  undo.key = pos.key;
  undo.redSum = pos.redSum;
  undo.blackSum = pos.blackSum;
  int captured = Shift(pos, mv);
  const int ownKing = pos.kingSquare[s];
  const bool exposed = moverSafe && !kingMoves ? MayExpose(ownKing, from, to, captured) &&
                                                     AttackedAfterMove(pos, ownKing, FoeMark(s), from, to, captured, false)
                                               : KingUnderAttack(pos);
  if (exposed) {
    Restore(pos, mv, captured, undo);
    return false;
  }
  pos.side = 1 - pos.side;
  XorKey(pos.key, SideToMoveKey);
  MoveRecord& rec = pos.records[pos.recordCount];
  rec.move = uint16_t(mv);
  rec.captured = uint8_t(captured);
  // Taking a king can change which king counts.
  const int foeKing = pos.kingSquare[1 - s];
  rec.inCheck = otherSafe && !IsKingCode(captured)
                    ? MayGiveCheck(foeKing, from, to) && AttackedAfterMove(pos, foeKing, SideMark(s), from, to, captured, true)
                    : KingUnderAttack(pos);
  rec.priorSlotKey = prior;
  pos.recordCount++;
  pos.ply++;
  return true;
}

void TakeBackMove(BoardState& pos) {
  pos.ply--;
  pos.side = 1 - pos.side;
  pos.recordCount--;
  const MoveRecord& rec = pos.records[pos.recordCount];
  Restore(pos, rec.move, rec.captured, pos.undo[pos.recordCount]);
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
  const int opp = FoeMark(s);
  const uint8_t* sq = pos.squares;
  const int k = pos.kingSquare[s];
  if (!k) return false;

  if (sq[SquareAhead(k, s)] == opp + kPawn) return true;
  if (sq[k - 1] == opp + kPawn || sq[k + 1] == opp + kPawn) return true;

  for (int j = 0; j < 4; j++) {
    if (sq[k + kDiagonalDelta[j]]) continue;
    if (sq[k + kHorseDeltaByDiagonal[j][0]] == opp + kHorse) return true;
    if (sq[k + kHorseDeltaByDiagonal[j][1]] == opp + kHorse) return true;
  }

  // Along each line the first piece attacks if it is a rook or king; anything else is a screen,
  // and only a cannon behind it attacks.
  return LineAttacked(pos, k, 0, opp) || LineAttacked(pos, k, 1, opp) || LineAttacked(pos, k, 2, opp) ||
         LineAttacked(pos, k, 3, opp);
}

void SetupPosition(BoardState& pos, const uint8_t* grid) {
  pos.side = kRed;
  pos.ply = 0;
  ClearBoard(pos);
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
  int kingSquare[2] = {0, 0}, kingCount[2] = {0, 0};
  for (int sq = 0; sq < 256; sq++) {
    const int p = pos.squares[sq];
    if (!p) continue;
    if (!kBoardSquare[sq]) return "piece off the board";
    if (!IsPieceCode(p)) return "square holds no piece code";
    XorKey(key, PieceKey(p, sq));
    (IsRedPiece(p) ? red : black) += PieceValue(p, sq);
    if (IsKingCode(p) && !kingCount[p >> 4]++) kingSquare[p >> 4] = sq;
  }
  for (int s = 0; s < 2; s++)
    if (kingSquare[s] != pos.kingSquare[s] || kingCount[s] != pos.kingCount[s])
      return "kings differ from a fresh count";
  for (int i = 0; i < 16; i++) {
    int row = kRowWalls, file = kFileWalls;
    for (int j = 0; j < 16; j++) {
      if (pos.squares[16 * i + j]) row |= 1 << j;
      if (pos.squares[16 * j + i]) file |= 1 << j;
    }
    if (row != pos.rowBits[i] || file != pos.fileBits[i]) return "line occupancy differs from a fresh count";
  }
  int listed = 0;
  for (int p = 0; p < 15; p++) {
    listed += pos.pieceCounts[p];
    for (int i = 0; i < pos.pieceCounts[p]; i++) {
      const int sq = pos.pieceSquares[p][i];
      if (pos.squares[sq] != p + 8 || pos.listIndex[sq] != i) return "piece lists differ from the board";
    }
  }
  int pieces = 0;
  for (int sq = 0; sq < 256; sq++) pieces += pos.squares[sq] != 0;
  if (listed != pieces) return "piece lists differ from the board";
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
  memmove(&pos.undo[1], &pos.undo[first], kRecordsKept * sizeof(UndoRecord));
  pos.recordCount = kRecordsKept + 1;
}

bool TakeBackGameMove(BoardState& pos) {
  if (pos.recordCount < 2 || pos.records[pos.recordCount - 1].move == 0) return false;
  TakeBackMove(pos);
  return true;
}
