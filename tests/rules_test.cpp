// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation, the single-move test, perft, and the rules of repetition and of the move limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/game.h"
#include "board/keys.h"
#include "board/mirror.h"
#include "board/position.h"
#include "board/tables.h"
#include "rules/chase.h"
#include "rules/legality.h"
#include "rules/move_limit.h"
#include "rules/movegen.h"
#include "rules/perft.h"
#include "rules/setup_check.h"
#include "tests/support.h"

namespace {

// A bare board and side, set up like a FEN position.
struct Snapshot {
  uint8_t squares[256];
  int side;
};

void Load(BoardState& pos, const Snapshot& snap) {
  BoardGrid grid;
  for (int r = 0; r < 10; r++)
    for (int f = 0; f < 9; f++) grid[9 * r + f] = snap.squares[SquareAt(r + 3, f + 3)];
  SetupPosition(pos, grid);
  if (snap.side == kBlack) GiveBlackTheMove(pos);
}

Snapshot Take(const BoardState& pos) {
  Snapshot snap;
  memcpy(snap.squares, pos.squares, 256);
  snap.side = pos.side;
  return snap;
}

std::string Describe(const Snapshot& snap) {
  std::string s = snap.side ? "black to move:" : "red to move:";
  for (int sq = 0; sq < 256; sq++)
    if (snap.squares[sq]) s += " " + std::to_string(snap.squares[sq]) + "@" + std::string(MoveToText(sq)).substr(0, 2);
  return s;
}

std::string Join(const int* moves, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += (i ? " " : "") + std::string(MoveToText(moves[i]));
  return s;
}

std::string ListText(const BoardState& pos, int capturesOnly) {
  int moves[kMaxMoves];
  return Join(moves, ListMoves(pos, moves, capturesOnly));
}

// The listed moves of the piece on one square, in list order.
std::string MovesFrom(const BoardState& pos, const char* square) {
  int moves[kMaxMoves], mine[kMaxMoves], k = 0;
  const int from = MoveFrom(TextToMove((std::string(square) + "a0").c_str()));
  const int n = ListMoves(pos, moves, 0);
  for (int i = 0; i < n; i++)
    if (MoveFrom(moves[i]) == from) mine[k++] = moves[i];
  return Join(mine, k);
}

uint64_t PlayMovePerft(BoardState& pos, int depth) {
  if (depth == 0) return 1;
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  uint64_t nodes = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    nodes += PlayMovePerft(pos, depth - 1);
    TakeBackMove(pos);
  }
  return nodes;
}

std::string Divide(BoardState& pos, int depth) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  std::string s;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    s += std::string(MoveToText(moves[i])) + " " + std::to_string(Perft(pos, depth - 1)) + "\n";
    TakeBackMove(pos);
  }
  return s;
}

BoardState board;

}  // namespace

TEST(ListMoves, ListsInGenerationOrder) {
  struct Case {
    const char* fen;
    const char* all;
    const char* captures;
  } cases[] = {
      {kStartFen,
       "a3a4 c3c4 e3e4 g3g4 i3i4 b2b3 b2b4 b2b5 b2b6 b2b9 b2a2 b2c2 b2d2 b2e2 b2f2 b2g2 b2b1 h2h3 "
       "h2h4 h2h5 h2h6 h2h9 h2g2 h2f2 h2e2 h2d2 h2c2 h2i2 h2h1 a0a1 a0a2 b0a2 b0c2 c0a2 c0e2 d0e1 "
       "e0e1 f0e1 g0e2 g0i2 h0g2 h0i2 i0i1 i0i2",
       "b2b9 h2h9"},
      // The cannon takes e8 over the screen e5 and never lands on e5.
      {"4k4/4r4/9/9/4P4/9/9/4C4/9/4K4 w",
       "e5e6 e5d5 e5f5 e2e3 e2e4 e2e8 e2d2 e2c2 e2b2 e2a2 e2f2 e2g2 e2h2 e2i2 e2e1 e0e1 e0d0 e0f0",
       "e2e8"},
  };
  for (const Case& c : cases) {
    SetUpFen(c.fen, board);
    EXPECT_EQ(ListText(board, 0), c.all) << c.fen;
    EXPECT_EQ(ListText(board, 1), c.captures) << c.fen;
  }

  SetUpFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR b", board);
  const std::string black = ListText(board, 0);
  EXPECT_EQ(black.rfind("a9a8 a9a7 b9a7 b9c7 c9a7 c9e7 d9e8 e9e8 f9e8 g9e7 g9i7 h9g7 h9i7 i9i8 i9i7 b7b8 b7a7 ", 0), 0u)
      << black;
  EXPECT_EQ(black.substr(black.size() - 24), "a6a5 c6c5 e6e5 g6g5 i6i5");
  EXPECT_EQ(std::count(black.begin(), black.end(), ' ') + 1, 44);
  EXPECT_EQ(ListText(board, 1), "b7b0 h7h0");
}

TEST(ListMoves, FollowsEachPieceRule) {
  struct Case {
    const char* fen;
    const char* square;
    const char* moves;  // the piece's moves, in list order
  } cases[] = {
      // Cannon: an open file to the edge, then a screen with nothing behind it.
      {"3k5/9/9/9/9/9/9/9/9/C3K4 w", "a0", "a0a1 a0a2 a0a3 a0a4 a0a5 a0a6 a0a7 a0a8 a0a9 a0b0 a0c0 a0d0"},
      // Cannon next to its screen: no quiet move that way, only the capture behind it; the black
      // king at the end of the file is a screen with nothing behind.
      {"3k5/9/9/9/9/9/9/9/9/3CK3r w", "d0", "d0d1 d0d2 d0d3 d0d4 d0d5 d0d6 d0d7 d0d8 d0c0 d0b0 d0a0 d0i0"},
      // Rook: the capture ends its ray; an own piece ends it with no capture.
      {"p2k5/9/9/9/9/9/9/9/9/R3K4 w", "a0", "a0a1 a0a2 a0a3 a0a4 a0a5 a0a6 a0a7 a0a8 a0a9 a0b0 a0c0 a0d0"},
      // Pawns: sideways only after the river; blocked forward by an own piece.
      {"3k5/9/9/9/4P4/4P4/9/9/9/4K4 w", "e5", "e5e6 e5d5 e5f5"},
      {"3k5/9/9/9/4P4/4P4/9/9/9/4K4 w", "e4", ""},
      {"P2k5/9/9/9/9/9/9/9/9/4K4 w", "a9", "a9b9"},
      {"3k5/9/9/4p4/9/4p4/9/9/9/p3K4 b", "a0", "a0b0"},
      {"3k5/9/9/4p4/9/4p4/9/9/9/p3K4 b", "e4", "e4e3 e4d4 e4f4"},
      {"3k5/9/9/4p4/9/4p4/9/9/9/p3K4 b", "e6", "e6e5"},
      // Horse: the blocked leg e3 takes both moves behind it.
      {"3k5/9/9/9/9/4H4/4P4/9/9/4K4 w", "e4", "e4d6 e4f6 e4c5 e4c3 e4g5 e4g3"},
      // Elephants: a blocked eye, and no crossing of the river either way.
      {"3k5/9/9/9/9/2E6/3P5/4E4/9/4K4 w", "c4", "c4a2"},
      {"3k5/9/9/9/9/2E6/3P5/4E4/9/4K4 w", "e2", "e2g4 e2c0 e2g0"},
      {"3k5/9/9/9/2e6/9/9/9/9/4K4 b", "c5", "c5a7 c5e7"},
      // King and advisors stay in the palace; the king never takes along the open file.
      {"3k5/9/9/9/9/9/9/5K3/4A4/3A5 w", "f2", "f2e2 f2f1"},
      {"3k5/9/9/9/9/9/9/5K3/4A4/3A5 w", "e1", "e1d2 e1f0"},
      {"3k5/9/9/9/9/9/9/5K3/4A4/3A5 w", "d0", ""},
      {"4k4/9/9/9/9/9/9/9/9/4K4 w", "e0", "e0e1 e0d0 e0f0"},
  };
  for (const Case& c : cases) {
    SetUpFen(c.fen, board);
    EXPECT_EQ(MovesFrom(board, c.square), c.moves) << c.fen << " from " << c.square;
  }
}

TEST(IsPseudoLegal, AcceptsAndRefusesSingleMoves) {
  struct Case {
    const char* fen;
    const char* text;  // or null, then raw is the move
    int raw;
    int expected;
  } cases[] = {
      {kStartFen, "e0e1", 0, 1},
      {kStartFen, "c0e2", 0, 1},
      {kStartFen, "b0c2", 0, 1},
      {kStartFen, "b0a2", 0, 1},
      {kStartFen, "a0a2", 0, 1},
      {kStartFen, "a3a4", 0, 1},
      {kStartFen, "e3e4", 0, 1},
      {kStartFen, "b2b6", 0, 1},  // cannon, quiet
      {kStartFen, "b2b9", 0, 1},  // cannon capture over b7
      {kStartFen, "h2e2", 0, 1},  // cannon, quiet along the row
      {kStartFen, "h0i2", 0, 1},
      {kStartFen, "e0e2", 0, 0},  // a king step of two rows
      {kStartFen, "b0d1", 0, 0},  // the horse's leg c0 is occupied
      {kStartFen, "b2b7", 0, 0},  // a cannon capture with no screen
      {kStartFen, "b2b8", 0, 0},  // a quiet cannon move over a screen
      {kStartFen, "a0a3", 0, 0},  // onto an own piece
      {kStartFen, "a3b3", 0, 0},  // a pawn on its own half moving sideways
      {kStartFen, "e3e2", 0, 0},  // a pawn moving backwards
      {kStartFen, nullptr, 0, 0},  // the empty move
      {kStartFen, "a9a8", 0, 0},  // the source holds an opponent piece
      {kStartFen, "a1a2", 0, 0},  // the source is empty
      {"4k4/9/9/9/9/9/9/9/9/4K4 w", "e0e9", 0, 0},
      {"3k5/9/9/9/9/2E6/9/9/9/4K4 w", "c4e6", 0, 0},  // across the river
      {"3k5/9/9/9/9/2E6/9/9/9/4K4 w", "c4e2", 0, 1},
      {"3k5/9/9/9/p8/9/P8/9/9/R3K4 w", "a0a5", 0, 0},  // rook capture with a piece between
      {"3k5/9/9/9/p8/9/9/9/9/R3K4 w", "a0a5", 0, 1},
      {"r2k5/9/9/9/p8/9/P8/9/9/C3K4 w", "a0a9", 0, 0},  // cannon capture over two pieces
      {"r2k5/9/9/9/p8/9/P8/9/9/C3K4 w", "a0a5", 0, 1},
      // Off-board destinations whose path rule holds on the empty margin.
      {"R2k5/9/9/9/9/9/9/9/9/4K4 w", nullptr, ComposeMove(0x33, 0x23), 0},  // rook a9 upward
      {"R2k5/9/9/9/9/9/9/9/9/4K4 w", nullptr, ComposeMove(0x33, 0x32), 0},  // rook a9 leftward
      {"P2k5/9/9/9/9/9/9/9/9/4K4 w", nullptr, ComposeMove(0x33, 0x23), 0},  // pawn a9 forward
      {"P2k5/9/9/9/9/9/9/9/9/4K4 w", nullptr, ComposeMove(0x33, 0x32), 0},  // pawn a9 sideways
      {"3k5/9/9/9/9/9/9/9/9/H3K4 w", nullptr, ComposeMove(0xC3, 0xB1), 0},  // horse a0, leg off board
      {"3k5/9/9/9/9/9/9/E8/9/4K4 w", nullptr, ComposeMove(0xA3, 0xC1), 0},  // elephant a2
      {"3k5/9/9/9/9/9/9/9/9/C3K4 w", nullptr, ComposeMove(0xC3, 0xD3), 0},  // cannon a0 downward
      {kStartFen, nullptr, 0x10000 + 0xA7AA, 0},  // h2e2 with bits above the 16
      {kStartFen, nullptr, -0x5856, 0},
  };
  for (const Case& c : cases) {
    SetUpFen(c.fen, board);
    const int move = c.text ? TextToMove(c.text) : c.raw;
    EXPECT_EQ(IsPseudoLegal(board, move), c.expected) << c.fen << " move " << (c.text ? c.text : "raw") << " "
                                                      << move;
  }
}

namespace {

// Positions for the property tests: random games from the start (captures preferred now and
// then, so they thin out into endgames), set-ups with the pieces on the points they can reach,
// and odd set-ups with any pieces anywhere, several kings or none.
std::vector<Snapshot> PropertyPositions() {
  std::mt19937 rng(20261222);
  std::vector<Snapshot> out;
  for (int game = 0; game < 8; game++) {
    SetupPosition(board, nullptr);
    const double captureBias = game < 4 ? 0.5 : 0.95;
    for (int ply = 0; ply < 150; ply++) {
      out.push_back(Take(board));
      int moves[kMaxMoves], legal[kMaxMoves], captures[kMaxMoves], nl = 0, nc = 0;
      const int n = ListMoves(board, moves, 0);
      for (int i = 0; i < n; i++) {
        if (!PlayMove(board, moves[i])) continue;
        TakeBackMove(board);
        legal[nl++] = moves[i];
        if (board.squares[MoveTo(moves[i])]) captures[nc++] = moves[i];
      }
      if (nl == 0) break;
      const bool takeCapture = nc > 0 && std::uniform_real_distribution<>(0, 1)(rng) < captureBias;
      const int move = takeCapture ? captures[rng() % nc] : legal[rng() % nl];
      PlayMove(board, move);
    }
  }

  auto square = [&](int rowLo, int rowHi, int fileLo, int fileHi) {
    return SquareAt(rowLo + int(rng() % (rowHi - rowLo + 1)), fileLo + int(rng() % (fileHi - fileLo + 1)));
  };
  auto put = [&](Snapshot& s, int sq, int piece) {
    if (!s.squares[sq]) s.squares[sq] = uint8_t(piece);
  };
  // Points each kind can reach, for red; black's are the same turned half a turn.
  const int advisorPoints[5] = {0xC6, 0xC8, 0xB7, 0xA6, 0xA8};
  const int elephantPoints[7] = {0xC5, 0xC9, 0xA3, 0xA7, 0xAB, 0x85, 0x89};
  for (int i = 0; i < 300; i++) {
    Snapshot s;
    memset(s.squares, 0, 256);
    s.side = int(rng() % 2);
    for (int side = 0; side < 2; side++) {
      const int mark = SideMark(side);
      auto turn = [&](int sq) { return side ? RotateSquare(sq) : sq; };
      put(s, turn(square(10, 12, 6, 8)), mark + kKing);
      for (int k = int(rng() % 3); k > 0; k--) put(s, turn(advisorPoints[rng() % 5]), mark + kAdvisor);
      for (int k = int(rng() % 3); k > 0; k--) put(s, turn(elephantPoints[rng() % 7]), mark + kElephant);
      for (int kind = kHorse; kind <= kCannon; kind++)
        for (int k = int(rng() % 3); k > 0; k--) put(s, square(3, 12, 3, 11), mark + kind);
      for (int k = int(rng() % 6); k > 0; k--) {
        // Before the river only on the five pawn files, anywhere after it.
        const int sq = rng() % 2 ? square(8, 9, 3, 11) : square(3, 7, 3, 11);
        if (SquareRow(sq) >= 8 && (SquareFile(sq) - 3) % 2) continue;
        put(s, turn(sq), mark + kPawn);
      }
    }
    out.push_back(s);
  }
  for (int i = 0; i < 300; i++) {
    Snapshot s;
    memset(s.squares, 0, 256);
    s.side = int(rng() % 2);
    for (int k = 2 + int(rng() % 13); k > 0; k--) {
      const int kind = int(rng() % 7), side = int(rng() % 2);
      put(s, square(3, 12, 3, 11), SideMark(side) + kind);
    }
    out.push_back(s);
  }
  return out;
}

const std::vector<Snapshot>& Positions() {
  static const std::vector<Snapshot> positions = PropertyPositions();
  return positions;
}

}  // namespace

namespace {

// The generator written the plain way: every square 0..255 in order, each piece's steps in
// their order, a capacity test on every write. The fast one must list exactly this.
int PlainListMoves(const BoardState& pos, int* moves, int capturesOnly) {
  const int side = pos.side, own = SideMark(side), foe = FoeMark(side);
  const uint8_t* sq = pos.squares;
  int n = 0;
  auto add = [&](int from, int to) {
    if (n < kMaxMoves) moves[n++] = ComposeMove(from, to);
  };
  auto lands = [&](int to) { return capturesOnly ? (sq[to] & foe) != 0 : (sq[to] & own) == 0; };
  auto ray = [&](int from, int d, bool cannon) {
    int to = from + d;
    for (; kBoardSquare[to] && !sq[to]; to += d)
      if (!capturesOnly) add(from, to);
    if (cannon && kBoardSquare[to])
      for (to += d; kBoardSquare[to] && !sq[to]; to += d) {
      }
    if (kBoardSquare[to] && (sq[to] & foe)) add(from, to);
  };
  for (int from = 0; from < 256; from++) {
    if (!(sq[from] & own)) continue;
    const int kind = sq[from] - own;
    for (int j = 0; j < 4; j++) {
      const int o = kOrthogonalDelta[j], g = kDiagonalDelta[j];
      if (kind == kKing && kPalaceSquare[from + o] && lands(from + o)) add(from, from + o);
      if (kind == kAdvisor && kPalaceSquare[from + g] && lands(from + g)) add(from, from + g);
      if (kind == kElephant && OnOwnHalf(from, side) && kBoardSquare[from + 2 * g] &&
          OnOwnHalf(from + 2 * g, side) && !sq[from + g] && lands(from + 2 * g))
        add(from, from + 2 * g);
      if (kind == kHorse && !sq[from + o])
        for (int k = 0; k < 2; k++) {
          const int to = from + kHorseDeltaByLeg[j][k];
          if (kBoardSquare[to] && lands(to)) add(from, to);
        }
      if (kind == kRook || kind == kCannon) ray(from, o, kind == kCannon);
    }
    if (kind == kPawn) {
      const int ahead = SquareAhead(from, side);
      if (kBoardSquare[ahead] && lands(ahead)) add(from, ahead);
      for (int to : {from - 1, from + 1})
        if (!OnOwnHalf(from, side) && kBoardSquare[to] && lands(to)) add(from, to);
    }
  }
  return n;
}

}  // namespace

TEST(ListMoves, ListsWhatThePlainScanLists) {
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    for (int capturesOnly = 0; capturesOnly < 2; capturesOnly++) {
      int fast[kMaxMoves], plain[kMaxMoves];
      const int nf = ListMoves(board, fast, capturesOnly), np = PlainListMoves(board, plain, capturesOnly);
      ASSERT_EQ(Join(fast, nf), Join(plain, np)) << Describe(snap) << " captures only " << capturesOnly;
    }
  }
  SetUpFen("4k4/8R/7R1/6R2/5R3/4R4/3R5/2R6/1R7/R8 w", board);  // cut at the capacity
  int fast[kMaxMoves], plain[kMaxMoves];
  EXPECT_EQ(Join(fast, ListMoves(board, fast, 0)), Join(plain, PlainListMoves(board, plain, 0)));
  // 135 captures: the captures-only list is cut at the capacity too.
  SetUpFen("RpRpRpRpR/pRpRpRpRp/pRp1H1R1H/R1pHCHpHC/pHC1H1H1H/R1pHpHpHp/pRp1H1H1H/RppHpHpHC/H1H1H1H1H/pRpRpHpRp w", board);
  ASSERT_EQ(ListMoves(board, fast, 1), kMaxMoves);
  EXPECT_EQ(Join(fast, kMaxMoves), Join(plain, PlainListMoves(board, plain, 1)));
  // Crowded boards: a side of more than 16 pieces has its captures found square by square.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; i++) {
    Snapshot snap;
    memset(snap.squares, 0, 256);
    snap.side = i % 2;
    for (int k = 20 + int(rng() % 50); k > 0; k--)
      snap.squares[SquareAt(3 + int(rng() % 10), 3 + int(rng() % 9))] = uint8_t(SideMark(int(rng() % 2)) + int(rng() % 7));
    Load(board, snap);
    for (int capturesOnly = 0; capturesOnly < 2; capturesOnly++) {
      const int nf = ListMoves(board, fast, capturesOnly), np = PlainListMoves(board, plain, capturesOnly);
      ASSERT_EQ(Join(fast, nf), Join(plain, np)) << Describe(snap) << " captures only " << capturesOnly;
    }
  }
}

// Every 16-bit move: IsPseudoLegal says 1 exactly when the all-moves list holds it, and never
// for a destination off the board. The list never leaves the board either.
TEST(IsPseudoLegal, AgreesWithListMovesOnEverySixteenBitMove) {
  static uint8_t listed[65536];
  int inCheck = 0, sparse = 0;
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    inCheck += KingUnderAttack(board);
    int pieces = 0;
    for (int sq = 0; sq < 256; sq++) pieces += board.squares[sq] != 0;
    sparse += pieces <= 10;

    int moves[kMaxMoves];
    const int n = ListMoves(board, moves, 0);
    if (n == kMaxMoves) continue;  // possibly cut
    memset(listed, 0, sizeof listed);
    for (int i = 0; i < n; i++) {
      listed[moves[i]] = 1;
      ASSERT_TRUE(kBoardSquare[MoveTo(moves[i])]) << MoveToText(moves[i]) << " in " << Describe(snap);
    }
    for (int move = 0; move < 65536; move++) {
      if (IsPseudoLegal(board, move) != listed[move]) {
        FAIL() << "move " << move << " (" << (kBoardSquare[MoveTo(move)] ? MoveToText(move) : "off board")
               << ") listed " << int(listed[move]) << " in " << Describe(snap);
      }
    }
  }
  // The sample must hold the cases that matter.
  EXPECT_GT(inCheck, 100);
  EXPECT_GT(sparse, 200);
}

TEST(ListMoves, CapturesOnlyIsTheCaptureSubsetInOrder) {
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    int all[kMaxMoves], captures[kMaxMoves], subset[kMaxMoves], k = 0;
    const int n = ListMoves(board, all, 0);
    if (n == kMaxMoves) continue;  // possibly cut
    for (int i = 0; i < n; i++)
      if (board.squares[MoveTo(all[i])] & FoeMark(board.side)) subset[k++] = all[i];
    const int nc = ListMoves(board, captures, 1);
    ASSERT_EQ(Join(captures, nc), Join(subset, k)) << Describe(snap);
  }
}

// A side in check gets part of the all-moves list: in its order, and with every move that
// PlayMove accepts. Checked at each position and after each accepted move, where checks abound.
TEST(ListEvasions, KeepsEveryLegalMoveInListOrder) {
  int checked = 0;
  auto expectKept = [&](BoardState& pos, const std::string& where) {
    int all[kMaxMoves], kept[kMaxMoves];
    const int n = ListMoves(pos, all, 0), m = ListEvasions(pos, kept);
    checked += KingUnderAttack(pos) && m < n;
    int j = 0;
    for (int i = 0; i < n; i++) {
      const bool listed = j < m && kept[j] == all[i];
      j += listed;
      if (listed || !PlayMove(pos, all[i])) continue;
      TakeBackMove(pos);
      FAIL() << where << ": legal " << MoveToText(all[i]) << " dropped";
    }
    ASSERT_EQ(j, m) << where << ": " << Join(kept, m) << " not within " << Join(all, n);
  };
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    ASSERT_NO_FATAL_FAILURE(expectKept(board, Describe(snap)));
    int moves[kMaxMoves];
    const int n = ListMoves(board, moves, 0);
    for (int i = 0; i < n; i++) {
      if (!PlayMove(board, moves[i])) continue;
      ASSERT_NO_FATAL_FAILURE(expectKept(board, Describe(snap) + " " + MoveToText(moves[i])));
      TakeBackMove(board);
    }
  }
  EXPECT_GT(checked, 1000);
  // Eight rooks and a king in check: the whole list is cut, and so is what is kept of it.
  SetUpFen("4k4/r8/1r7/2r6/3r5/5r3/6r2/7r1/8r/4R4 b", board);
  int moves[kMaxMoves];
  ASSERT_EQ(ListMoves(board, moves, 0), kMaxMoves);
  expectKept(board, "the cut list");
}

// Perft counts the last ply without making the moves; it must count what PlayMove accepts,
// also with several kings of a side or none.
TEST(Perft, LastPlyCountsWhatPlayMoveAccepts) {
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    ASSERT_EQ(Perft(board, 1), PlayMovePerft(board, 1)) << Describe(snap);
    ASSERT_EQ(Perft(board, 2), PlayMovePerft(board, 2)) << Describe(snap);
  }
}

namespace {

// KingUnderAttack on the board set up afresh, so that nothing kept from earlier moves counts.
bool AttackedOnFreshBoard(const BoardState& pos, int side) {
  static BoardState fresh;
  BoardGrid grid;
  for (int r = 0; r < 10; r++)
    for (int f = 0; f < 9; f++) grid[9 * r + f] = pos.squares[SquareAt(r + 3, f + 3)];
  SetupPosition(fresh, grid);
  fresh.side = side;
  return KingUnderAttack(fresh);
}

// Every move of the node: PlayMove refuses it exactly when it leaves the mover's first king
// attacked, and records a check exactly when the opponent's first king is attacked; the same
// below each accepted move, and after a null move there.
void ExpectPlayMoveAgreesWithFreshBoards(BoardState& pos, int depth, const std::string& where) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  for (int i = 0; i < n; i++) {
    const int side = pos.side;
    const bool accepted = PlayMove(pos, moves[i]);
    const std::string here = where + " " + MoveToText(moves[i]);
    if (!accepted) {
      const int captured = ShiftPiece(pos, moves[i]);
      const bool attacked = AttackedOnFreshBoard(pos, side);
      UnshiftPiece(pos, moves[i], captured);
      ASSERT_TRUE(attacked) << here << " refused";
      continue;
    }
    ASSERT_FALSE(AttackedOnFreshBoard(pos, side)) << here << " accepted";
    ASSERT_EQ(pos.records[pos.recordCount - 1].inCheck, AttackedOnFreshBoard(pos, pos.side)) << here;
    if (depth > 1) {
      ExpectPlayMoveAgreesWithFreshBoards(pos, depth - 1, here);
      PlayNullMove(pos);
      ExpectPlayMoveAgreesWithFreshBoards(pos, depth - 1, here + " null");
      TakeBackNullMove(pos);
    }
    TakeBackMove(pos);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

// PlayMove looks only at what a move changes once the position came from a move; it must
// decide as the whole test on the bare board does, with several kings of a side or none too.
TEST(PlayMove, DecidesAsTheWholeAttackTestDoes) {
  for (const Snapshot& snap : Positions()) {
    Load(board, snap);
    ExpectPlayMoveAgreesWithFreshBoards(board, 2, Describe(snap));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Counts from Fairy-Stockfish, one position a line, tagged with the rule it exercises. A
// position and its mirror image have the same counts.
TEST(Perft, MatchesTheIndependentCounts) {
  std::ifstream in(std::string(QUORVEX_TEST_DATA) + "/perft.epd");
  ASSERT_TRUE(in) << "tests/data/perft.epd";
  std::string line;
  int positions = 0;
  static BoardState mirror;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string fen, field;
    std::getline(fields, fen, ';');
    ASSERT_NO_FATAL_FAILURE(SetUpFen(fen.c_str(), board)) << line;
    MirrorInto(board, mirror);
    while (std::getline(fields, field, ';')) {
      int depth;
      unsigned long long expected;
      if (sscanf(field.c_str(), "D%d %llu", &depth, &expected) != 2) continue;
      EXPECT_EQ(Perft(board, depth), expected) << line << "\ndivide at depth " << depth << ":\n"
                                               << Divide(board, depth);
      EXPECT_EQ(Perft(mirror, depth), expected) << "mirror image of " << line;
    }
    positions++;
  }
  EXPECT_GE(positions, 20);
}

TEST(Perft, StartPositionToDepthFour) {
  SetupPosition(board, nullptr);
  const uint64_t expected[] = {1, 44, 1920, 79666, 3290240};
  for (int depth = 0; depth <= 4; depth++) EXPECT_EQ(Perft(board, depth), expected[depth]) << depth;
}

// A set-up position with more moves than a list holds: the list is cut at its capacity, in
// generation order, and nothing is written past it.
TEST(ListMoves, StopsAtTheListCapacity) {
  // Nine rooks on a diagonal, each alone on its row and file: 9 x 17 = 153 moves.
  SetUpFen("4k4/8R/7R1/6R2/5R3/4R4/3R5/2R6/1R7/R8 w", board);
  struct {
    int moves[kMaxMoves];
    int guard[16];
  } list;
  for (int& g : list.guard) g = -1;
  EXPECT_EQ(ListMoves(board, list.moves, 0), kMaxMoves);
  for (int g : list.guard) EXPECT_EQ(g, -1);
  // The first seven rooks come whole, 17 moves each, in square order.
  for (int i = 0; i < kMaxMoves; i++) {
    EXPECT_EQ(MoveFrom(list.moves[i]), MoveFrom(list.moves[i / 17 * 17])) << i;
    EXPECT_EQ(IsPseudoLegal(board, list.moves[i]), 1) << MoveToText(list.moves[i]);
  }
  EXPECT_EQ(ListMoves(board, list.moves, 1), 1);  // the rook on e4 takes the king
}

// Elephants off their seven points (set-ups only) keep to the board and to their own half.
TEST(ListMoves, ElephantOffItsPointsStaysOnBoardAndOwnHalf) {
  // The red elephant on h3: its eye i2 is on the board but the square behind it is not, and the
  // eye g4 leads across the river.
  SetUpFen("3k5/9/9/9/9/9/7E1/9/9/4K4 w", board);
  EXPECT_EQ(MovesFrom(board, "h3"), "h3f1");
  EXPECT_EQ(IsPseudoLegal(board, TextToMove("h3f5")), 0);
  // One standing across the river has no move at all.
  SetUpFen("3k5/9/9/4E4/9/9/9/9/9/4K4 w", board);
  EXPECT_EQ(MovesFrom(board, "e6"), "");
  EXPECT_EQ(IsPseudoLegal(board, TextToMove("e6c4")), 0);
  EXPECT_EQ(IsPseudoLegal(board, TextToMove("e6c8")), 0);
}

namespace {

CommandRun RunPerft(const std::string& args) { return RunCommand(std::string(QUORVEX_TOOLS_DIR) + "/perft " + args); }

}  // namespace

TEST(PerftTool, PrintsEachRootMoveThenTheTotal) {
  CommandRun run = RunPerft("2");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Root moves in generation order, each with its count, then the total.
  SetupPosition(board, nullptr);
  EXPECT_EQ(run.out, Divide(board, 2) + "nodes 1920\n");

  // The FEN as one argument or spread over several; moves PlayMove refuses are left out.
  const char* fen = "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1";
  EXPECT_EQ(RunPerft(std::string("1 '") + fen + "'").out, "e0e1 1\ne0f0 1\nnodes 2\n");
  EXPECT_EQ(RunPerft(std::string("3 ") + fen).out, "e0e1 3\ne0f0 3\nnodes 6\n");
  EXPECT_EQ(RunPerft("2 '3k5/9/9/9/4r4/9/9/9/3r1r3/4K4 w'").out, "nodes 0\n");
  // The letters N and B, as UCI GUIs write the horse and the elephant.
  EXPECT_EQ(RunPerft("2 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w'").out, run.out);
}

TEST(PerftTool, RefusesBadArguments) {
  struct Case {
    const char* args;
    const char* errStart;
  } cases[] = {
      {"", "usage: perft DEPTH [FEN]"},
      {"x", "usage: perft DEPTH [FEN]"},
      {"3x", "usage: perft DEPTH [FEN]"},
      {"0", "usage: perft DEPTH [FEN]"},
      {"-1", "usage: perft DEPTH [FEN]"},
      {"1 'rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RXEAKAEXR w'", "error: bad FEN(-15)\n"},
      {"1 '9/9/9/9/9/9/9/9/9 w'", "error: bad FEN(-10)\n"},
      {"1 'rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR r'", "error: bad FEN(-12)\n"},
  };
  // Asked for, the usage goes to standard output with status 0, and each tool names itself as
  // it is called (quorvex-perft, quorvex-bench once installed).
  for (const char* tool : {"perft", "bench"}) {
    const std::string copy = std::string(QUORVEX_TOOLS_DIR) + "/quorvex-test-" + tool;
    ASSERT_EQ(RunCommand("cp '" + std::string(QUORVEX_TOOLS_DIR) + "/" + tool + "' '" + copy + "'").status, 0);
    const CommandRun help = RunCommand("'" + copy + "' --help");
    EXPECT_EQ(help.status, 0) << tool;
    EXPECT_EQ(help.out.rfind("usage: quorvex-test-" + std::string(tool) + " ", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "") << tool;
    unlink(copy.c_str());
  }
  for (const Case& c : cases) {
    CommandRun run = RunPerft(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err.substr(0, strlen(c.errStart)), c.errStart) << c.args;
  }
}

// The rules of repetition and the move limit. Every case was also played through XBoard 4.9.1
// (-repeatsToDraw 3, its Xiangqi adjudication on), which gave the same verdicts.
namespace {

std::vector<std::string> Words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string SquareText(Square sq) { return std::string(MoveToText(sq)).substr(0, 2); }

}  // namespace

TEST(MoveChases, NewThreatsOnPiecesTheOpponentCannotRetake) {
  struct Case {
    const char* fen;
    const char* move;
    const char* chased;  // squares after the move, in the order found
  } cases[] = {
      {"5k3/9/9/9/1r7/2H6/9/9/9/3K5 w", "c4d6", "b5"},         // horse on an unprotected rook
      {"5k3/9/9/9/1r5r1/2H6/9/9/9/3K5 w", "c4d6", "b5"},       // on a protected one: worth more
      {"5k3/9/9/9/1c5r1/2H6/9/9/9/3K5 w", "c4d6", ""},         // a protected cannon is not
      {"5k3/9/9/9/1c7/2H6/9/9/9/3K5 w", "c4d6", "b5"},         // an unprotected one is
      {"5k3/4h4/9/9/9/2P1P4/9/2C6/9/3K5 w", "c2e2", "e8"},     // a cannon over a screen
      {"5k3/9/9/9/9/R1H2h3/9/9/9/3K5 w", "c4b6", "f4"},        // a rook's line opened
      {"5k3/9/9/9/9/9/9/9/r8/3K4R w", "i0i1", ""},             // a rook that can take back
      {"9/9/3k5/5r3/6P2/9/9/9/9/4K4 w", "g5f5", ""},           // pawns do not chase
      {"r8/3k5/9/9/9/9/9/9/5K3/4p4 w", "f1e1", ""},            // nor does the king
      {"4k4/9/9/R8/9/9/9/9/9/3K5 w", "a6e6", ""},              // a king attacked is check
      {"4k4/9/9/4p4/R8/9/9/9/9/3K5 w", "a5a6", ""},            // a pawn on its own side
      {"4k4/9/9/9/R8/4p4/9/9/9/3K5 w", "a5a4", "e4"},          // one across the river
      {"9/9/5k3/9/9/9/9/9/2H6/4K2Hr w", "i0i1", ""},           // moving on, still attacking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    SetUpFen(c.fen);
    const Snapshot before = Take(position);
    Square chased[kMaxChased];
    const int n = MoveChases(position, M(c.move), chased);
    std::string text;
    for (int i = 0; i < n; i++) text += (i ? " " : "") + SquareText(chased[i]);
    EXPECT_EQ(text, c.chased);
    EXPECT_EQ(Describe(Take(position)), Describe(before));
    EXPECT_EQ(PositionFault(position), nullptr);
  }
}

TEST(JudgeCycle, ChecksAndChasesThroughARepetition) {
  struct Case {
    const char* name;
    const char* fen;
    const char* cycle;  // played three times over less its last move: the third occurrence
    bool checks[2], chases[2];
    int loser;
  } cases[] = {
      {"horse chases an unprotected rook", "5k3/9/9/9/1r7/2H6/9/9/9/3K5 w", "c4d6 b5a5 d6c4 a5b5",
       {false, false}, {true, false}, kRed},
      {"horse chases a protected rook", "5k3/9/9/9/1r5r1/2H6/9/9/9/3K5 w", "c4d6 b5a5 d6c4 a5b5",
       {false, false}, {true, false}, kRed},
      {"a protected cannon is not chased", "5k3/9/9/9/1c5r1/2H6/9/9/9/3K5 w", "c4d6 b5a5 d6c4 a5b5",
       {false, false}, {false, false}, -1},
      {"cannon chases over a screen", "5k3/4h4/9/9/9/2P1P4/9/2C6/9/3K5 w", "c2e2 e8c7 e2c2 c7e8",
       {false, false}, {true, false}, kRed},
      {"a rook that flees still attacking does not chase", "9/9/5k3/9/9/9/9/9/2H5r/4K2H1 w",
       "h0g2 i1f1 g2h0 f1i1", {false, false}, {true, false}, kRed},
      {"check against chase: the checker loses", "4k1e1c/R5h1c/9/9/9/9/9/9/9/3K5 w", "a8a9 e9e8 a9a8 e8e9",
       {true, false}, {false, false}, kRed},
      {"a pawn does not chase", "9/9/3k5/5r3/6P2/9/9/9/9/4K4 w", "g5f5 f6g6 f5g5 g6f6",
       {false, false}, {false, false}, -1},
      {"a king does not chase", "r8/3k5/9/9/9/9/9/9/5K3/4p4 w", "f1e1 e0f0 e1f1 f0e0",
       {false, false}, {false, false}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpFen(c.fen);
    const std::vector<std::string> cycle = Words(c.cycle);
    const int plies = 2 * int(cycle.size());
    for (int round = 0; round < 2; round++)
      for (const std::string& mv : cycle) {
        EXPECT_EQ(GameRepetitionPlies(2), 0) << "before " << mv;
        PlayGameMove(position, M(mv.c_str()));
      }
    ASSERT_EQ(GameRepetitionPlies(2), plies);
    EXPECT_EQ(GameRepetitionPlies(1), plies / 2);
    CycleConduct conduct;
    ASSERT_TRUE(JudgeCycle(position, plies, conduct));
    EXPECT_EQ(conduct.checks[kRed], c.checks[kRed]);
    EXPECT_EQ(conduct.checks[kBlack], c.checks[kBlack]);
    EXPECT_EQ(conduct.chases[kRed], c.chases[kRed]);
    EXPECT_EQ(conduct.chases[kBlack], c.chases[kBlack]);
    EXPECT_EQ(RepetitionLoser(conduct), c.loser);
    // Not over a stretch longer than the stack holds.
    EXPECT_FALSE(JudgeCycle(position, position.recordCount, conduct));
  }
}

TEST(RepetitionLoser, TieRules) {
  struct Case {
    bool checks[2], chases[2];
    int loser;
  } cases[] = {
      {{false, false}, {false, false}, -1},   {{true, false}, {false, false}, kRed},
      {{false, true}, {false, false}, kBlack}, {{true, true}, {false, false}, -1},     // both check
      {{false, false}, {true, false}, kRed},   {{false, false}, {false, true}, kBlack},
      {{false, false}, {true, true}, -1},      // both chase
      {{true, false}, {false, true}, kRed},    // check against chase: the checker loses
      {{false, true}, {true, false}, kBlack},
  };
  for (const Case& c : cases) {
    const CycleConduct conduct{{c.checks[0], c.checks[1]}, {c.chases[0], c.chases[1]}, {0, 0}};
    EXPECT_EQ(RepetitionLoser(conduct), c.loser) << c.checks[0] << c.checks[1] << c.chases[0] << c.chases[1];
  }
}

TEST(JudgeCycle, CheckAgainstChaseHasTheOtherSideChasing) {
  // Each king step uncovers a cannon on the checking rook; the tie rules never look at it, as
  // the check decides, so the chases are read move by move here.
  SetUpFen("4k1e1c/R5h1c/9/9/9/9/9/9/9/3K5 w");
  Square chased[kMaxChased];
  Play({"a8a9"});
  ASSERT_EQ(MoveChases(position, M("e9e8"), chased), 1);
  EXPECT_EQ(SquareText(chased[0]), "a9");
  Play({"e9e8", "a9a8"});
  ASSERT_EQ(MoveChases(position, M("e8e9"), chased), 1);
  EXPECT_EQ(SquareText(chased[0]), "a8");
}

TEST(MoveLimit, CountedAsXboardCountsIt) {
  // The ply at which XBoard 4.9.1 drew each game with -ruleMoves 3 (-repeatsToDraw 0).
  struct Case {
    const char* name;
    const char* fen;
    const char* moves;
    int drawnAt;  // 1-based ply, 0: not drawn
  } cases[] = {
      {"quiet moves", "3k3h1/9/9/9/9/9/9/9/9/R3K2H1 w", "h0g2 h9g7 g2h0 g7h9 h0g2 h9g7 g2h0", 6},
      {"a pawn's advance resets", kStartFen,
       "h0g2 h9g7 g2h0 g7h9 a3a4 h9g7 h0g2 g7h9 g2h0 h9g7 h0g2 g7h9", 11},
      {"a sideways step does not", "3k3h1/9/3P5/9/9/9/9/9/9/R4K1H1 w", "h0g2 h9g7 d7c7 g7h9 g2h0 h9g7 h0g2", 6},
      {"a check and its answer do not count", "3k3h1/9/9/9/9/9/9/9/9/R3K2H1 w",
       "a0a9 d9d8 h0g2 h9g7 g2h0 g7h9 h0g2 h9g7 g2h0", 8},
      {"a check on the move that would reach it", "3k3h1/8r/9/9/9/9/9/9/9/R3K2H1 w",
       "h0g2 h9g7 g2h0 g7h9 h0g2 i8e8 e0f0 e8i8 f0e0", 8},
      {"a capture on the move that would reach it", "3k3h1/9/6P2/9/9/9/9/9/9/R3K2H1 w",
       "h0g2 h9i7 g2h0 i7h9 h0g2 h9g7 g2h0 g7h9 h0g2 h9g7 g2h0 g7h9 h0g2", 12},
      {"a checking pawn advance takes one more off", "3k3h1/9/3P5/9/9/9/9/9/9/R4K1H1 w",
       "d7d8 d9e9 h0g2 h9g7 g2h0 g7h9 h0g2 h9g7 g2h0 g7h9", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpFen(c.fen);
    int drawnAt = 0, count = 0, ply = 0;
    for (const std::string& mv : Words(c.moves)) {
      const bool resets = ResetsMoveLimit(position, M(mv.c_str()));
      const bool wasInCheck = KingUnderAttack(position);
      PlayGameMove(position, M(mv.c_str()));
      ply++;
      count = NextMoveLimitCount(count, resets, KingUnderAttack(position), wasInCheck);
      EXPECT_EQ(MoveLimitCount(position), count) << "after " << mv;
      if (!drawnAt && MoveLimitReached(count, 3)) drawnAt = ply;
    }
    EXPECT_EQ(drawnAt, c.drawnAt);
    EXPECT_FALSE(MoveLimitReached(count, 0));
  }
}

TEST(MoveLimit, WalkAgreesWithTheMoveByMoveCountInRandomGames) {
  // Random games, long enough for the stack to be trimmed; each position's walk back must give
  // the count kept move by move, and judging a repetition must leave the position as it was.
  uint32_t seed = 12345;
  for (int g = 0; g < 6; g++) {
    SetUpFen(kStartFen);
    int count = 0;
    for (int ply = 0; ply < 400; ply++) {
      const std::vector<Move> legal = LegalMoves(position);
      if (legal.empty()) break;
      const Move mv = legal[NextRandom(seed) % legal.size()];
      const bool resets = ResetsMoveLimit(position, mv);
      const bool wasInCheck = KingUnderAttack(position);
      TrimGameRecords();
      ASSERT_TRUE(PlayMove(position, mv));
      count = NextMoveLimitCount(count, resets, KingUnderAttack(position), wasInCheck);
      ASSERT_EQ(MoveLimitCount(position), count) << "game " << g << " ply " << ply;
      const int plies = GameRepetitionPlies(2);
      CycleConduct conduct;
      if (plies && JudgeCycle(position, plies, conduct)) {
        EXPECT_EQ(PositionFault(position), nullptr);
      }
    }
  }
}

TEST(MoveLimit, CountsThroughTheOlderRecordsOfALongGame) {
  SetUpFen(kStartFen);
  // Horses to and fro, a pawn's advance as red's fifth move.
  bool redOut = false, blackOut = false;
  for (int ply = 0; ply < 300; ply++) {
    TrimGameRecords();
    const char* mv = ply == 8 ? "a3a4" : ply % 2 ? (blackOut ? "g7h9" : "h9g7") : (redOut ? "g2h0" : "h0g2");
    if (ply != 8) (ply % 2 ? blackOut : redOut) ^= true;
    ASSERT_TRUE(PlayMove(position, M(mv)));
  }
  ASSERT_EQ(position.records[0].captured, kDroppedMark);
  EXPECT_EQ(MoveLimitCount(position), 291);
}

// Boards no game reaches, each for the fault it shows first, beside boards that only look odd:
// the search relies on one king a side, the game's piece counts, pieces where their kind can
// stand, and a side not to move that is not in check.
TEST(SetupFault, RefusesWhatNoGameReaches) {
  struct Case {
    const char* fen;
    const char* fault;  // null: the board is playable
  } cases[] = {
      {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", nullptr},
      {"3k5/9/9/9/9/9/9/9/9/4K4 w", nullptr},
      {"3k5/9/9/3PP4/9/9/9/9/R8/5K3 w", nullptr},  // across the river a pawn stands on any file
      {"4k4/9/9/9/9/9/9/9/4R4/4K4 b", nullptr},     // black in check, black to move
      {"2eakae2/4h4/9/9/9/9/9/9/4A4/2E1KAE2 w", nullptr},
      {"9/9/9/9/9/9/9/9/9/4K4 w", "black has no king"},
      {"3k5/9/9/9/9/9/9/9/9/9 b", "red has no king"},
      {"3kk4/9/9/9/9/9/9/9/9/4K4 w", "black has 2 kings"},
      {"3k5/9/9/9/9/9/9/9/9/3K1RRR1 w", "red has 3 rooks"},
      {"3k5/9/9/9/P1P1P1P1P/P8/9/9/9/4K4 w", "red has 6 pawns"},
      {"3k5/9/9/9/9/9/9/9/3A5/3AKA3 w", "red has 3 advisors"},
      {"3k5/9/9/9/9/9/9/9/9/2HHKH3 b", "red has 3 horses"},
      {"2eek4/9/e8/9/9/9/9/9/9/4K4 w", "black has 3 elephants"},
      {"3k1c3/9/1c5c1/9/9/9/9/9/9/4K4 w", "black has 3 cannons"},
      {"3k5/9/9/9/9/9/9/9/9/5K3 w", nullptr},
      {"3k5/9/9/9/9/9/9/9/9/6K2 w", "a red king stands where it never can"},
      {"3k5/9/9/9/9/9/9/4A4/9/4K4 w", "a red advisor stands where it never can"},
      {"3k5/9/9/9/9/9/9/9/4A4/4K4 w", nullptr},
      {"3k5/9/9/9/9/4E4/9/9/9/4K4 w", "a red elephant stands where it never can"},
      {"3k5/9/9/9/9/9/9/E8/9/4K4 w", nullptr},
      {"3k5/9/9/9/9/9/9/P8/9/4K4 w", "a red pawn stands where it never can"},
      {"3k5/9/9/9/9/9/P8/9/9/4K4 w", nullptr},
      {"3k5/9/p8/9/9/9/9/9/9/4K4 w", "a black pawn stands where it never can"},
      // Before the river a pawn only steps forward: it stands on its start file.
      {"3k5/9/9/9/9/P8/2P6/9/9/4K4 w", nullptr},
      {"3k5/9/9/9/9/9/1P7/9/9/4K4 w", "a red pawn stands where it never can"},
      {"3k5/9/9/9/9/1P7/9/9/9/4K4 w", "a red pawn stands where it never can"},
      {"3k5/9/9/1p7/9/9/9/9/9/4K4 w", "a black pawn stands where it never can"},
      {"3k5/9/9/9/1p7/9/9/9/9/4K4 w", "a black pawn stands where it never can"},
      {"3k5/9/9/9/9/1p7/9/9/9/4K4 w", nullptr},
      {"3k5/9/9/e8/9/9/9/9/9/4K4 w", "a black elephant stands where it never can"},
      {"4k4/9/9/9/9/9/9/9/9/4K4 w", "the kings face each other"},
      {"4k4/9/9/9/4P4/9/9/9/9/4K4 w", nullptr},
      {"4k4/4R4/9/9/9/9/9/9/9/3K5 w", "black is in check but not to move"},
      {"3k5/9/9/9/9/9/9/9/4r4/4K4 b", "red is in check but not to move"},
      {"3k5/9/9/9/9/9/9/3h5/9/4K4 b", "red is in check but not to move"},
      {"4k4/4a4/9/9/4C4/9/9/9/9/3K5 w", "black is in check but not to move"},
  };
  for (const Case& c : cases) {
    BoardState pos;
    SetUpFen(c.fen, pos);
    const char* fault = SetupFault(pos);
    if (c.fault)
      EXPECT_STREQ(fault, c.fault) << c.fen;
    else
      EXPECT_EQ(fault, nullptr) << c.fen << ": " << fault;
  }
}
