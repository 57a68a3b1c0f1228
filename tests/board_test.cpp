// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "tests/support.h"

namespace {

// The incremental state checked against a fresh count.
void ExpectConsistent(const BoardState& pos) {
  // PositionFault returns null for a position whose kept state matches a recount, otherwise a text
  // naming the mismatch.
  const char* fault = PositionFault(pos);
  // The text is streamed when the check fails, so the null of a consistent position never reaches
  // the message.
  EXPECT_EQ(fault, nullptr) << fault;
}

// Every field of the position the same, and the records in use.
void ExpectSame(const BoardState& a, const BoardState& b) {
  EXPECT_EQ(a.side, b.side);
  EXPECT_EQ(memcmp(a.squares, b.squares, 256), 0);
  EXPECT_EQ(a.redSum, b.redSum);
  EXPECT_EQ(a.blackSum, b.blackSum);
  EXPECT_EQ(a.ply, b.ply);
  // A fatal check, because the count sets the length of the memcmp below. It leaves this helper
  // alone: the calling test goes on.
  ASSERT_EQ(a.recordCount, b.recordCount);
  EXPECT_EQ(memcmp(a.records, b.records, a.recordCount * sizeof(MoveRecord)), 0);
  EXPECT_EQ(memcmp(&a.key, &b.key, sizeof a.key), 0);
}

// Builds the key tables before each test that sets up or plays on a position, since those compare
// keys. The plain TEST cases here deal in squares, move text and the FEN grid, and do without it.
class BoardTest : public testing::Test {
 protected:
  void SetUp() override { BuildKeyTables(); }
};

TEST(Squares, CornersAndConversions) {
  // A square is a byte with the row in the high half and the column in the low half: row = 12 -
  // rank, column = 3 + file. So a0 is row 12, column 3, 0xC3, and i9 is row 3, column 11, 0x3B.
  // With both ends of the move the same, the low byte can be read as the square named.
  EXPECT_EQ(TextToMove("a0a0") & 255, 0xC3);
  EXPECT_EQ(TextToMove("i0i0") & 255, 0xCB);
  EXPECT_EQ(TextToMove("a9a9") & 255, 0x33);
  EXPECT_EQ(TextToMove("i9i9") & 255, 0x3B);
  // Rotating is a half turn of the board (a0 to i9), reflecting swaps left and right on the same
  // rank (a0 to i0). File e, column 7, is the mirror's axis and must map to itself on all ten
  // rows.
  EXPECT_EQ(RotateSquare(0xC3), 0x3B);
  EXPECT_EQ(ReflectSquare(0xC3), 0xCB);
  for (int row = 3; row <= 12; row++) EXPECT_EQ(ReflectSquare(SquareAt(row, 7)), SquareAt(row, 7));
  // The origin is the low byte and the destination the high one: h2 is row 10, column 10, 0xAA,
  // and e2 is 0xA7, giving 0xA7AA.
  EXPECT_EQ(TextToMove("h2e2"), 0xA7AA);
  EXPECT_STREQ(MoveToText(0xA7AA), "h2e2");
  EXPECT_EQ(TextToMove("e0e1"), 0xB7C7);
  // Ahead depends on the side: red advances to higher ranks, which are lower rows, and black the
  // other way.
  EXPECT_EQ(SquareAhead(TextToMove("e3e3") & 255, kRed), TextToMove("e4e4") & 255);
  EXPECT_EQ(SquareAhead(TextToMove("e6e6") & 255, kBlack), TextToMove("e5e5") & 255);
  for (int rank = 0; rank <= 9; rank++) {
    // The river lies between ranks 4 and 5, so exactly one side owns each rank.
    Square sq = SquareAt(12 - rank, 5);
    EXPECT_EQ(OnOwnHalf(sq, kRed), rank <= 4) << rank;
    EXPECT_EQ(OnOwnHalf(sq, kBlack), rank >= 5) << rank;
  }
  // Every board square survives the round trip through text.
  for (int sq = 0; sq < 256; sq++)
    if (kBoardSquare[sq]) {
      // Pairing a square with its half turn gives a destination that is on the board too, so both
      // ends have a text form.
      Move mv = ComposeMove(sq, RotateSquare(sq));
      EXPECT_EQ(TextToMove(MoveToText(mv)), mv);
    }
  // Files end at i, so j is refused, and so is a text cut short before its last rank digit.
  EXPECT_TRUE(IsMoveText("a0i9"));
  EXPECT_FALSE(IsMoveText("j0a0"));
  EXPECT_FALSE(IsMoveText("a0a"));
}

TEST_F(BoardTest, KeyTablesComeOutBitForBit) {
  // Literal values pin the key stream: a change to the generator or to the order in which keys are
  // drawn shows up here, even where positions would still agree with one another.
  EXPECT_EQ(SideToMoveKey.slotKey, 0x418918DEu);
  EXPECT_EQ(SideToMoveKey.guard1, 0x3A5D37A3u);
  EXPECT_EQ(SideToMoveKey.guard2, 0x671E068Au);
  EXPECT_EQ(PieceSquareKeys[0][0].slotKey, 0x6D926E57u);
  // The last key drawn: the stream ran its whole length at compile time.
  EXPECT_EQ(PieceSquareKeys[13][255].slotKey, 0x9C76B4DBu);
  EXPECT_EQ(PieceSquareKeys[13][255].guard1, 0x27D89AF5u);
  EXPECT_EQ(PieceSquareKeys[13][255].guard2, 0xC20D9CA0u);
}

TEST_F(BoardTest, StartPosition) {
  // A null grid stands for the start position with red to move.
  SetupPosition(position, nullptr);
  EXPECT_EQ(position.side, kRed);
  EXPECT_EQ(position.redSum, 888);
  EXPECT_EQ(position.blackSum, 888);
  EXPECT_EQ(position.key.slotKey, 0xE6DB463Eu);
  EXPECT_EQ(position.key.guard1, 0x8F899C24u);
  EXPECT_EQ(position.key.guard2, 0x052656D5u);
  // A fresh position already holds one record, with move 0. It marks the bottom of the stack, so
  // the first move played lands in records[1].
  EXPECT_EQ(position.recordCount, 1);
  EXPECT_EQ(position.ply, 0);
  const MoveRecord& r = position.records[0];
  EXPECT_EQ(r.move, 0);
  EXPECT_EQ(r.captured, 0);
  EXPECT_EQ(r.inCheck, 0);
  // A record keeps the key from before its move; the bottom record, having no move, holds the key
  // of the position itself.
  EXPECT_EQ(r.priorSlotKey, position.key.slotKey);
  int pieces = 0;
  for (int sq = 0; sq < 256; sq++) pieces += position.squares[sq] != 0;
  EXPECT_EQ(pieces, 32);
  EXPECT_EQ(memcmp(position.squares, kStartPosition, 256), 0);
  ExpectConsistent(position);

  // The same board through the FEN reader and a grid, then with black to move.
  SetUpFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1");
  EXPECT_EQ(memcmp(position.squares, kStartPosition, 256), 0);
  EXPECT_EQ(position.key.slotKey, 0xE6DB463Eu);
  SetUpFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR b - - 0 1");
  // Black to move is the same key with SideToMoveKey XORed in; red to move adds nothing.
  EXPECT_EQ(position.key.slotKey, 0xE6DB463Eu ^ SideToMoveKey.slotKey);
  EXPECT_EQ(position.key.guard2, 0x052656D5u ^ SideToMoveKey.guard2);
}

TEST_F(BoardTest, MakeAndTakeBackRestoreEverything) {
  SetupPosition(position, nullptr);
  BoardState before = position;
  // A quiet move, a capture (cannon takes horse), and a null move, each taken back.
  for (const char* text : {"h2e2", "b2b9"}) {
    // For b2b9 the black cannon on b7 is the one screen between the red cannon and the horse on
    // b9, which makes the capture legal.
    ASSERT_TRUE(PlayMove(position, TextToMove(text))) << text;
    EXPECT_EQ(position.side, kBlack);
    EXPECT_EQ(position.recordCount, 2);
    EXPECT_EQ(position.ply, 1);
    EXPECT_EQ(position.records[1].move, TextToMove(text));
    EXPECT_EQ(position.records[1].priorSlotKey, before.key.slotKey);
    ExpectConsistent(position);
    // The take-back gets no move: it works from the newest record, so take-backs must run in the
    // reverse order of the moves.
    TakeBackMove(position);
    ExpectSame(position, before);
  }
  ASSERT_TRUE(PlayMove(position, TextToMove("b2b9")));
  // 19 is the code of a black horse. The capture lowers the sum of the side that lost the piece.
  EXPECT_EQ(position.records[1].captured, 19);
  EXPECT_EQ(position.blackSum, 888 - 85);  // black's horse on b9 is worth 85
  TakeBackMove(position);

  // A null move passes the turn but still pushes a record, with move 0, and needs its own
  // take-back. The consistency check also proves that the key followed the change of side.
  PlayNullMove(position);
  EXPECT_EQ(position.side, kBlack);
  EXPECT_EQ(position.records[1].move, 0);
  EXPECT_EQ(position.records[1].inCheck, 0);
  EXPECT_EQ(position.records[1].priorSlotKey, before.key.slotKey);
  ExpectConsistent(position);
  TakeBackNullMove(position);
  ExpectSame(position, before);
}

TEST_F(BoardTest, AttackTest) {
  // The king tested is that of the side to move, and kings facing each other on an open file count
  // as an attack. A horse's leg is the square beside the horse, not the king: from d2 to e0 it is
  // d1, and from c1 to e0 it is d1 as well.
  struct Case {
    const char* fen;
    bool attacked;
    const char* why;
  } cases[] = {
      {"3k5/9/9/9/9/9/9/9/9/4K4 w", false, "kings on different files"},
      {"4k4/9/9/9/9/9/9/9/9/4K4 w", true, "kings facing on an open file"},
      {"4k4/9/9/9/4P4/9/9/9/9/4K4 w", false, "a piece between the kings"},
      {"4k4/9/9/9/9/9/9/9/9/4K4 b", true, "facing kings, black to move"},
      {"3k5/9/9/9/9/9/9/9/4r4/4K4 w", true, "rook next to the king"},
      {"3k5/9/9/9/4r4/9/9/9/4P4/4K4 w", false, "rook behind a screen"},
      {"3k5/9/9/9/4c4/9/9/9/4P4/4K4 w", true, "cannon over one screen"},
      {"3k5/9/9/9/4c4/9/4p4/9/4P4/4K4 w", false, "cannon over two screens"},
      {"3k5/9/9/9/9/9/9/9/9/c3K4 w", false, "cannon on the rank without a screen"},
      {"3k5/9/9/9/9/9/9/9/4p4/4K4 w", true, "pawn ahead of the red king"},
      {"3k5/9/9/9/9/9/9/9/9/3pK4 w", true, "pawn beside the red king"},
      {"3k5/9/9/9/9/9/9/9/9/4Kp3 w", true, "pawn on the other side"},
      {"3k5/9/9/9/9/9/9/9/4K4/4p4 w", false, "a pawn behind the king does not attack"},
      {"4k4/4P4/9/9/9/9/9/9/9/3K5 b", true, "red pawn ahead of the black king"},
      {"3k5/9/9/9/9/9/9/3h5/9/4K4 w", true, "horse two rows up, one file over"},
      {"3k5/9/9/9/9/9/9/3h5/3P5/4K4 w", false, "horse with its leg blocked"},
      {"3k5/9/9/9/9/9/9/9/2h6/4K4 w", true, "horse one row up, two files over"},
      {"3k5/9/9/9/9/9/9/9/2hP5/4K4 w", false, "that horse's leg blocked"},
      {"3k5/9/9/9/9/9/9/9/4A4/4K4 w", false, "own advisor"},
      {"9/9/9/9/9/9/9/9/9/r8 w", false, "no red king"},
  };
  for (const Case& c : cases) {
    SetUpFen(c.fen);
    EXPECT_EQ(KingUnderAttack(position), c.attacked) << c.why << ": " << c.fen;
  }
}

TEST_F(BoardTest, RefusedMoveChangesNothing) {
  // The rook leaving the e file would let the kings face each other.
  SetUpFen("4k4/9/9/9/9/9/9/9/4R4/4K4 w");
  BoardState before = position;
  // A refused PlayMove has already restored the position and left no record, so the caller must
  // not take it back.
  EXPECT_FALSE(PlayMove(position, TextToMove("e1d1")));
  ExpectSame(position, before);
  // Capturing the king is a capture like any other, and a side without a king is never attacked.
  SetUpFen("4k4/9/9/9/9/9/9/9/4R4/3K5 w");
  // Red's rook takes the king on e9, code 16, which leaves black to move with no king to attack.
  ASSERT_TRUE(PlayMove(position, TextToMove("e1e9")));
  EXPECT_EQ(position.records[1].captured, 16);
  EXPECT_FALSE(KingUnderAttack(position));
}

TEST_F(BoardTest, SetupFromGridPlacesBytesAsWritten) {
  // The grid runs from a9 along each rank down to i0, index = 9 * (9 - rank) + file: a9 is 0, e0
  // is 85 and i0 is 89.
  BoardGrid grid = {};
  grid[0] = 20;       // a9 black rook
  grid[89] = 12;      // i0 red rook
  grid[9 * 9 + 4] = 8;  // e0 red king
  grid[4] = 16;       // e9 black king facing it
  SetupPosition(position, grid);
  EXPECT_EQ(position.squares[0x33], 20);
  EXPECT_EQ(position.squares[0xCB], 12);
  EXPECT_EQ(position.records[0].inCheck, 1);  // red, to move, faces the black king
  ExpectConsistent(position);
}

// The check itself must notice each kind of drift, or its silence elsewhere proves nothing.
TEST_F(BoardTest, PositionFaultNamesWhatDrifted) {
  // The text must match exactly, so the cases also fix which fault is named. Turning the side
  // alone, for one, is reported as a key fault, because the fresh key counts the side to move.
  struct Case {
    const char* fault;
    void (*spoil)(BoardState&);
  } cases[] = {
      {"piece off the board", [](BoardState& p) { p.squares[0x20] = 12; }},
      {"square holds no piece code", [](BoardState& p) { p.squares[0x85] = 15; }},
      {"key differs from a fresh count", [](BoardState& p) { p.key.guard1 ^= 1; }},
      {"key differs from a fresh count", [](BoardState& p) { p.side = kBlack; }},
      {"value sums differ from a fresh count", [](BoardState& p) { p.blackSum++; }},
      {"kings differ from a fresh count", [](BoardState& p) { p.kingSquare[kBlack]++; }},
      {"kings differ from a fresh count", [](BoardState& p) { p.kingCount[kRed] = 2; }},
      {"line occupancy differs from a fresh count", [](BoardState& p) { p.fileBits[7] ^= 1 << 8; }},
      {"piece lists differ from the board", [](BoardState& p) { p.pieceCounts[kPawn]--; }},
      {"piece lists differ from the board", [](BoardState& p) { p.pieceSquares[kRook][0] = p.pieceSquares[kRook][1]; }},
  };
  for (const Case& c : cases) {
    // Spoiling damages the global position, so each case starts from a new setup. The last case
    // leaves it damaged: a test that uses the position must set it up first.
    SetupPosition(position, nullptr);
    EXPECT_EQ(PositionFault(position), nullptr);
    c.spoil(position);
    EXPECT_STREQ(PositionFault(position), c.fault);
  }
}

TEST(FenReader, Results) {
  // A good text gives the side to move, 1 for red and 2 for black, with red assumed when no letter
  // follows the space. Digits in a row add up: 54 fills the nine files, while 55 overshoots and
  // fails at the row's end. A row left short, as 8/ is, fails on the slash, which is read where a
  // piece is due.
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1", 1},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR b - - 0 1", 2},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR ", 1},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w b\n junk", 2},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR", kFenBadRowEnd},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR\n", kFenBadRowEnd},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9 w", kFenNoSlash},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR/9 w", kFenBadRowEnd},
      {"54/18/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", 1},
      {"55/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadRowEnd},
      {"9R/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenNoSlash},
      {"8/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadPiece},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEH w", kFenBadPiece},
      {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", 1},
      {"rheqkaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadPiece},
      {"rheakaehr/09/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadPiece},
      {"rheak aehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadPiece},
      {" rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kFenBadPiece},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR r", kFenBadSide},
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w\r\n", kFenBadSide},
      {"", kFenBadPiece},
      {"rheakaehr/9/", kFenBadPiece},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFenBoard(c.text), c.result) << c.text;
  // The grid holds what the text says: lower case black, rank 9 first.
  ASSERT_EQ(ReadFenBoard("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w"), 1);
  EXPECT_EQ(boardGrid[0], 20);
  EXPECT_EQ(boardGrid[9 * 2 + 1], 21);
  EXPECT_EQ(boardGrid[9 * 9 + 4], 8);
  // N and B, as UCI GUIs write them, are the horse and the elephant.
  BoardGrid heGrid;
  // The next read overwrites the shared boardGrid, so the first result is copied out to compare
  // with.
  memcpy(heGrid, boardGrid, sizeof heGrid);
  ASSERT_EQ(ReadFenBoard("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w"), 1);
  EXPECT_EQ(memcmp(heGrid, boardGrid, sizeof heGrid), 0);
}

// A game longer than the record stack keeps working: the stack is trimmed to its newest records,
// which still carry every repetition back to the last capture, and never overflows.
TEST_F(BoardTest, LongGamesTrimTheRecordStack) {
  SetupPosition(position, nullptr);
  // Two horses step out and back, so the start position returns every four plies and no capture
  // ever cuts the repetitions short.
  const char* cycle[] = {"h0g2", "h9g7", "g2h0", "g7h9"};
  for (int i = 0; i < 1000; i++) {
    // Trimming comes before the move, as in a game. After the move at least kMaxPly + 1 records
    // must still be free, room for a search to go kMaxPly deep from here.
    TrimRecords(position);
    ASSERT_TRUE(PlayMove(position, TextToMove(cycle[i % 4])));
    ASSERT_LE(position.recordCount, kRecordStackSize - kMaxPly - 1);
  }
  ExpectConsistent(position);
  // 1000 moves are 250 whole cycles, so the board must be the start position again.
  EXPECT_EQ(memcmp(position.squares, kStartPosition, 256), 0);
  // The newest records are intact and the oldest kept one closes the walk with move 0.
  EXPECT_EQ(position.records[position.recordCount - 1].move, TextToMove("g7h9"));
  // Records four apart were made from the same position, one cycle earlier, so their prior keys
  // agree.
  EXPECT_EQ(position.records[position.recordCount - 1].priorSlotKey,
            position.records[position.recordCount - 5].priorSlotKey);
  int takeBacks = 0;
  while (TakeBackGameMove(position)) takeBacks++;
  // The walk back ends at the oldest record kept, not at the start of the game. How many moves it
  // takes back depends on how long ago the last trim was, hence a range and not one number.
  EXPECT_GE(takeBacks, kRecordsKept - 4);
  EXPECT_LE(takeBacks, kRecordStackSize - kMaxPly);
  ExpectConsistent(position);
}

}  // namespace
