// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The position: board, side to move, the two value sums (the whole evaluation), the hash key and
// the stack of records of the moves made since setup. Everything is kept incrementally.
#include <cstdint>

#include "board/keys.h"
#include "board/move.h"
#include "board/piece.h"
#include "board/square.h"

constexpr int kRecordStackSize = 256;
// Deepest ply of any search; the search pushes at most this many records on top of the game's.
constexpr int kMaxPly = 64;
// Records a long game keeps when its stack is trimmed (see TrimRecords).
constexpr int kRecordsKept = 128;

struct MoveRecord {
  uint16_t move;          // 0 in the setup record and in a null move's record
  uint8_t captured;       // piece taken, 0 if none
  uint8_t inCheck;        // the side to move after this move is in check
  uint32_t priorSlotKey;  // slotKey of the position the move was made from
};

// The key and value sums before the move of records[i], so that taking a move back restores
// them instead of undoing each piece's share.
struct UndoRecord {
  KeyTriple key;
  int32_t redSum;
  int32_t blackSum;
};

struct BoardState {
  int32_t side;
  // Each side's first king in square order (0 for none) and how many it has: a set-up board may
  // hold two.
  uint8_t kingSquare[2];
  uint8_t kingCount[2];
  uint8_t squares[256];
  // Occupancy by line: bit f of rowBits[r] and bit r of fileBits[f] tell that square 16r + f
  // holds a piece. Two wall bits beyond each edge of the board are always set (kRowWalls,
  // kFileWalls), so a ray always ends on a set bit, and the second set bit after it is there
  // too; the squares of the walls hold 0.
  uint16_t rowBits[16];
  uint16_t fileBits[16];
  // The squares of each piece code in no particular order, pieceSquares[piece - 8][0 ..
  // pieceCounts[piece - 8] - 1], and the place of an occupied square's entry in its list.
  uint8_t pieceCounts[15];
  uint8_t pieceSquares[15][90];
  uint8_t listIndex[256];
  int32_t redSum;
  int32_t blackSum;
  int32_t ply;          // moves and null moves made since the search root
  int32_t recordCount;  // records in use; records[recordCount - 1] is the last move made
  MoveRecord records[kRecordStackSize];
  KeyTriple key;
  UndoRecord undo[kRecordStackSize];  // beside records: undo[i] before the move of records[i]
};

constexpr uint16_t kRowWalls = 0x3006;   // files 1, 2, 12, 13
constexpr uint16_t kFileWalls = 0x6006;  // rows 1, 2, 13, 14

// 10 rows of 9 files; byte 9r + f is square (r + 3) * 16 + f + 3, row 0 black's back rank.
typedef uint8_t BoardGrid[90];

// The game's board, and the board the main thread searches on (a helper thread searches a copy
// of its own).
extern BoardState position;

// Empties the board: no pieces, both sums 0, the key 0.
void ClearBoard(BoardState& pos);
void PlacePiece(BoardState& pos, Square sq, int piece);
void LiftPiece(BoardState& pos, Square sq);
// Moves the piece from the move's source to its destination; returns what stood there.
int ShiftPiece(BoardState& pos, Move mv);
void UnshiftPiece(BoardState& pos, Move mv, int captured);
// Makes the move unless it leaves the mover's king attacked; expects a piece on the source.
bool PlayMove(BoardState& pos, Move mv);
// False when a move other than the king's, made by a side in check on king, cannot end every
// attack: it neither lands on a line through the king, on a horse's leg or on a checking
// horse, nor leaves a line through the king (a screen). Then it is refused without trying it.
bool MayMeetCheck(Square king, Square from, Square to);
void TakeBackMove(BoardState& pos);
void PlayNullMove(BoardState& pos);
void TakeBackNullMove(BoardState& pos);
// True when the king of the side to move is attacked; a side without a king never is.
bool KingUnderAttack(const BoardState& pos);
// Sets up the grid, or the start position when grid is null; red is always to move.
void SetupPosition(BoardState& pos, const uint8_t* grid);

// What is wrong with pos, or null when nothing is: every piece code valid and on the board, and
// the value sums, the key and the kings recomputed from the board equal to the incrementally
// kept ones.
// For tests, fuzzers and debug builds; it scans the whole board.
const char* PositionFault(const BoardState& pos);

// Drops the oldest records of a long game once fewer than a search's worth are left, so the
// stack never overflows. The dropped stretch is closed by a record with move 0, which ends
// repetition walks and take-backs there; for the global position TrimGameRecords (board/game.h)
// keeps the dropped records, so that both can go on past it.
void TrimRecords(BoardState& pos);
// True when the stack has less room left than a search needs, so TrimRecords would trim it.
inline bool StackNeedsTrim(const BoardState& pos) { return pos.recordCount > kRecordStackSize - kMaxPly - 8; }
// Takes back the last game move, if the stack still holds it; false when there is none.
bool TakeBackGameMove(BoardState& pos);
