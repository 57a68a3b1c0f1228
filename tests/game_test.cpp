// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's board against the real game: take-backs at any length of game, repetitions
// across a trimmed stack, the game-length limit, and which move lines the engine accepts. The
// lines go through the command loop's own dispatch, in this process, with its answers hidden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/game.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book_file.h"
#include "protocol/command_loop.h"
#include "protocol/engine_state.h"
#include "protocol/input.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/repetition.h"
#include "tests/support.h"

namespace {

// The engine started in this process, its output sent to /dev/null and without a book, so that
// only the board decides what it plays.
class GameTest : public testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    BookCount = 0;
  }
  static bool Send(const std::string& text) { return SendLine(text); }
  // Sends a move line; true when the engine made it.
  static bool SendMove(Move mv) {
    const int before = GamePlies();
    Send(MoveToText(mv));
    return GamePlies() == before + 1;
  }
  QuietStdout quiet_;
};

bool Contains(const std::vector<Move>& moves, Move mv) {
  for (Move m : moves)
    if (m == mv) return true;
  return false;
}

// A reproducible legal game from the start: quiet moves mostly, a capture now and then, and
// never a move that leaves the opponent without a reply. The board is the test's own.
std::vector<Move> RandomGame(int plies, uint32_t seed) {
  static BoardState pos;
  BuildKeyTables();
  SetupFenPosition(pos, kStartFen);
  std::vector<Move> game;
  while (int(game.size()) < plies) {
    std::vector<Move> legal = LegalMoves(pos), quiet;
    for (Move m : legal)
      if (!pos.squares[MoveTo(m)]) quiet.push_back(m);
    std::vector<Move>& pool = quiet.empty() || NextRandom(seed) % 40 == 0 ? legal : quiet;
    Move chosen = 0;
    for (int tries = 0; tries < 20 && !chosen; tries++) {
      const Move m = pool[NextRandom(seed) % pool.size()];
      TrimRecords(pos);
      PlayMove(pos, m);
      if (!LegalMoves(pos).empty()) chosen = m;
      TakeBackMove(pos);
    }
    if (!chosen) break;
    TrimRecords(pos);
    PlayMove(pos, chosen);
    game.push_back(chosen);
  }
  return game;
}

// What identifies a position for play: board, side to move and key.
struct Snapshot {
  uint8_t squares[256];
  int side;
  KeyTriple key;
  bool operator==(const Snapshot& o) const {
    return !memcmp(squares, o.squares, 256) && side == o.side && key.slotKey == o.key.slotKey &&
           key.guard1 == o.key.guard1 && key.guard2 == o.key.guard2;
  }
};

Snapshot Snap(const BoardState& pos) {
  Snapshot s;
  memcpy(s.squares, pos.squares, 256);
  s.side = pos.side;
  s.key = pos.key;
  return s;
}

// The positions of a game, before its first move and after each.
std::vector<Snapshot> Positions(const std::vector<Move>& game) {
  static BoardState pos;
  SetupFenPosition(pos, kStartFen);
  std::vector<Snapshot> seen{Snap(pos)};
  for (Move m : game) {
    TrimRecords(pos);
    PlayMove(pos, m);
    seen.push_back(Snap(pos));
  }
  return seen;
}

// A GUI that goes back to the start of a long game (XBoard's "to start" sends one undo per
// move) finds the engine on the start position, taking every opening move, and its move legal.
TEST_F(GameTest, UndoToTheStartOfALongGame) {
  const std::vector<Move> game = RandomGame(320, 11u);
  ASSERT_EQ(game.size(), 320u);
  Send("force");
  for (Move m : game) ASSERT_TRUE(SendMove(m)) << MoveToText(m);
  for (int i = 0; i < 320; i++) {
    ASSERT_EQ(GamePlies(), 320 - i);
    Send("undo");
  }
  ASSERT_EQ(GamePlies(), 0);
  EXPECT_TRUE(Snap(position) == Positions({})[0]);
  EXPECT_EQ(turnColour, kRedColour);
  Send("undo");  // nothing left to take back
  EXPECT_EQ(GamePlies(), 0);

  static BoardState start;
  SetupFenPosition(start, kStartFen);
  const std::vector<Move> opening = LegalMoves(start);
  ASSERT_EQ(opening.size(), 44u);
  for (Move m : opening) {
    ASSERT_TRUE(SendMove(m)) << MoveToText(m);
    Send("undo");
  }
  Send("st 1");
  SetTimeLeft(50);
  Send("go");
  {
    const OpenInput input;
    EXPECT_EQ(RunLoopStep(), kStepMoved);
  }
  ASSERT_EQ(GamePlies(), 1);
  EXPECT_TRUE(Contains(opening, position.records[position.recordCount - 1].move));
}

// remove at every depth of a long game leaves the board the game had two moves earlier, and
// undo between them one move earlier; past the start nothing changes.
TEST_F(GameTest, TakeBackAtEveryDepth) {
  const std::vector<Move> game = RandomGame(401, 5u);
  ASSERT_EQ(game.size(), 401u);
  const std::vector<Snapshot> seen = Positions(game);
  Send("force");
  for (Move m : game) ASSERT_TRUE(SendMove(m));
  int plies = 401;
  for (int step = 0; plies > 0; step++) {
    const int back = step % 5 == 4 ? 1 : 2;
    if (back > plies) break;
    Send(back == 1 ? "undo" : "remove");
    plies -= back;
    ASSERT_EQ(GamePlies(), plies);
    ASSERT_TRUE(Snap(position) == seen[plies]) << "after taking back to ply " << plies;
  }
  ASSERT_EQ(plies, 1);
  Send("remove");
  EXPECT_EQ(GamePlies(), 1);
  EXPECT_TRUE(Snap(position) == seen[1]);
  // The game goes on from where it was taken back to, and a replayed stretch takes back again.
  for (int i = 1; i < 300; i++) ASSERT_TRUE(SendMove(game[i]));
  for (int i = 0; i < 100; i++) Send("remove");
  EXPECT_EQ(GamePlies(), 100);
  EXPECT_TRUE(Snap(position) == seen[100]);
}

TEST_F(GameTest, RepetitionAcrossATrimmedStack) {
  Send("setboard 3k5/9/9/3PP4/9/9/9/9/R8/5K3 w");
  Send("force");
  const uint32_t first = position.key.slotKey;
  const std::vector<std::string> moves = LongCycle(3);
  for (size_t i = 0; i < moves.size(); i++) {
    const int before = GamePlies();
    Send(moves[i]);
    ASSERT_EQ(GamePlies(), before + 1) << moves[i] << " at ply " << i;
    ASSERT_LE(position.recordCount, kRecordStackSize - kMaxPly);
    if ((i + 1) % 280 == 0) {
      ASSERT_EQ(position.key.slotKey, first);
      EXPECT_EQ(RepetitionFlags(1), kRepFound) << "return " << (i + 1) / 280;
      EXPECT_EQ(RepetitionFlags(3), (i + 1) == 840 ? kRepFound : 0) << "return " << (i + 1) / 280;
    }
  }
  // A capture in the older records hides what lies before it.
  Send("setboard 3k5/9/9/3PP4/9/9/9/p8/R8/5K3 w");
  Send("a1a2");  // takes the pawn
  Send("d9d8");
  Send("a2a1");
  Send("d8d9");
  const uint32_t afterCapture = position.key.slotKey;
  const std::vector<std::string> cycle = LongCycle(1);
  for (const std::string& m : cycle) Send(m);
  ASSERT_EQ(position.key.slotKey, afterCapture);
  EXPECT_EQ(RepetitionFlags(1), kRepFound);
  EXPECT_EQ(RepetitionFlags(2), 0);
}

// The game keeps 4096 plies; a move past them is refused with an error, nothing changes, and at
// its turn the engine goes to force mode instead of moving. Take-backs still reach the start.
TEST_F(GameTest, GameLengthLimit) {
  Send("setboard 3k5/9/9/3PP4/9/9/9/9/R8/5K3 w");
  const Snapshot start = Snap(position);
  std::vector<std::string> moves = LongCycle(15);
  ASSERT_GT(moves.size(), size_t(kMaxGamePlies));
  for (int i = 0; i < kMaxGamePlies; i++) Send(moves[i]);
  ASSERT_EQ(GamePlies(), kMaxGamePlies);
  const Snapshot full = Snap(position);
  Send(moves[kMaxGamePlies]);
  EXPECT_EQ(GamePlies(), kMaxGamePlies);
  EXPECT_TRUE(Snap(position) == full);
  Send("go");
  ASSERT_EQ(engineColour, turnColour);
  EXPECT_EQ(RunLoopStep(), kStepStopped);
  EXPECT_EQ(engineColour, kNoColour);
  EXPECT_TRUE(Snap(position) == full);
  Send("remove");
  EXPECT_EQ(GamePlies(), kMaxGamePlies - 2);
  for (int i = 0; i < 2; i++) Send(moves[kMaxGamePlies - 2 + i]);
  EXPECT_TRUE(Snap(position) == full);
  ASSERT_TRUE(TakeBackGameMoves(kMaxGamePlies));
  EXPECT_TRUE(Snap(position) == start);
}

// Each class of impossible move is refused and leaves the board as it was; the legal moves
// beside them are made.
TEST_F(GameTest, MoveLinesAcceptedExactlyWhenLegal) {
  struct Case {
    const char* fen;
    const char* move;
    bool legal;
    const char* what;
  } cases[] = {
      {kStartFen, "h2e2", true, "cannon along its rank"},
      {kStartFen, "h0g2", true, "horse"},
      {kStartFen, "h0h1", false, "horse moving like a rook"},
      {kStartFen, "h0f1", false, "horse with its leg blocked"},
      {kStartFen, "a0a5", false, "rook jumping its own pawn"},
      {kStartFen, "a0a3", false, "rook taking its own pawn"},
      {kStartFen, "h7e7", false, "black's cannon with red to move"},
      {kStartFen, "e5e4", false, "nothing on the source"},
      {kStartFen, "a0a0", false, "onto its own square"},
      {kStartFen, "b2b9", true, "cannon over a screen"},
      {kStartFen, "b2b7", false, "cannon taking without a screen"},
      {kStartFen, "b2b6", true, "cannon moving like a rook"},
      {kStartFen, "b2b8", false, "cannon jumping to an empty square"},
      {kStartFen, "c0e2", true, "elephant"},
      {kStartFen, "c0a3", false, "elephant off its diagonal"},
      {kStartFen, "d0d1", false, "advisor moving straight"},
      {kStartFen, "e0e2", false, "king moving two"},
      {kStartFen, "e3e5", false, "pawn moving two"},
      {kStartFen, "e3d3", false, "pawn sideways before the river"},
      {"4k4/9/9/9/4p4/9/9/9/9/3KR4 w", "e0e9", false, "rook taking the king across a pawn"},
      {"4k4/9/9/9/9/9/9/9/9/3K1R3 w", "f0e0", true, "rook checking on an open file"},
      {"3k5/9/9/9/9/4P4/9/9/9/4K4 w", "e4e3", false, "pawn moving back"},
      {"3k5/9/9/9/4P4/9/9/9/9/4K4 w", "e5d5", true, "pawn sideways past the river"},
      {"3k5/9/9/9/9/9/9/E8/9/4K4 w", "a2c4", true, "elephant to the river"},
      {"3k5/9/9/9/9/2E6/9/9/9/4K4 w", "c4e6", false, "elephant across the river"},
      {"3k5/9/9/9/9/9/9/9/9/3A1K3 w", "d0c1", false, "advisor out of the palace"},
      {"5k3/9/9/9/9/9/9/9/9/3K5 w", "d0c0", false, "king out of the palace"},
      {"3k5/9/9/9/9/9/9/9/9/4K4 w", "e0d0", false, "king facing the other king"},
      {"4k4/9/9/9/9/9/9/9/4C4/4K4 w", "e1d1", false, "uncovering the king"},
  };
  for (const Case& c : cases) {
    Send(std::string("setboard ") + c.fen);
    const Snapshot before = Snap(position);
    const bool made = SendMove(TextToMove(c.move));
    EXPECT_EQ(made, c.legal) << c.move << ": " << c.what;
    if (!made) {
      EXPECT_TRUE(Snap(position) == before) << c.move;
    }
  }
}

// Over positions of random games, a move line is made exactly when its move is in the legal
// move list, for every pair of board squares.
TEST_F(GameTest, EveryMoveLineAgreesWithTheLegalMoves) {
  static BoardState mine;
  std::vector<int> boardSquares;
  for (int sq = 0; sq < 256; sq++)
    if (kBoardSquare[sq]) boardSquares.push_back(sq);
  int positions = 0, accepted = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    const std::vector<Move> game = RandomGame(int(10 + 15 * seed), seed);
    Send("new");
    Send("force");
    for (size_t ply = 0; ply < game.size(); ply += 11) {
      while (GamePlies() < int(ply)) ASSERT_TRUE(SendMove(game[GamePlies()]));
      mine = position;
      const std::vector<Move> legal = LegalMoves(mine);
      for (int from : boardSquares)
        for (int to : boardSquares) {
          const Move mv = ComposeMove(from, to);
          const bool made = SendMove(mv);
          ASSERT_EQ(made, Contains(legal, mv)) << MoveToText(mv) << " after ply " << ply << " of game " << seed;
          if (made) {
            Send("undo");
            accepted++;
          }
        }
      positions++;
    }
  }
  EXPECT_GT(positions, 100);
  EXPECT_GT(accepted, 4000);
}

}  // namespace
