// SPDX-License-Identifier: GPL-3.0-or-later
// Long games: far more moves than the record stack holds, sent to the built engine or played
// by it against itself, with every engine move checked against a board kept here. They run in
// the sanitizer build too, where an overrun of the stack or a table aborts the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "protocol/command_loop.h"
#include "rules/movegen.h"
#include "search/repetition.h"
#include "tests/support.h"

namespace {

// Runs the built engine on the whole input as a GUI would, its input kept open until the answer
// to the input's last line (a ping, answered once every line before it has run) has come, and
// then closed; the end of input, like "quit", would stop a search.
CommandRun RunEngineUntil(const std::string& input, const std::string& lastAnswer) {
  EngineProcess engine;
  CommandRun run{-1, "", ""};
  engine.Send(input);
  std::string line;
  while (engine.ReadLine(line, 300)) {
    run.out += line + "\n";
    if (line == lastAnswer) break;
  }
  engine.CloseInput();
  while (engine.ReadLine(line, 10)) run.out += line + "\n";
  run.status = engine.Wait(10);
  return run;
}

// A reproducible game of legal moves from the start position: mostly quiet moves, which wander
// back and forth, and now and then a capture, rare enough that the end of a long game still has
// pieces to search; never a move that leaves the opponent without a reply, so the game can run
// as long as asked.
std::vector<Move> WanderingGame(int plies, uint32_t seed, int* captures) {
  BoardState pos;
  SetUpFen(kStartFen, pos);
  std::vector<Move> game;
  *captures = 0;
  for (int ply = 0; ply < plies; ply++) {
    std::vector<Move> legal = LegalMoves(pos);
    std::vector<Move> quiet, taking;
    for (Move m : legal) (pos.squares[MoveTo(m)] ? taking : quiet).push_back(m);
    const bool take = quiet.empty() || (*captures < 12 && NextRandom(seed) % 80 == 0);
    std::vector<Move>& first = !taking.empty() && take ? taking : quiet;
    std::vector<Move>& second = &first == &taking ? quiet : taking;
    Move chosen = 0;
    for (std::vector<Move>* pool : {&first, &second}) {
      for (size_t tries = 0; tries < pool->size() && !chosen; tries++) {
        Move m = (*pool)[NextRandom(seed) % pool->size()];
        PlayGameMove(pos, m);
        const bool replies = !LegalMoves(pos).empty();
        TakeBackMove(pos);
        if (replies) chosen = m;
      }
      if (chosen) break;
    }
    if (!chosen) return game;  // no move keeps the game going; the callers check the length
    if (pos.squares[MoveTo(chosen)]) ++*captures;
    PlayGameMove(pos, chosen);
    game.push_back(chosen);
  }
  return game;
}

// 1500 plies in force mode: the engine follows every one, then thinks and answers a move that
// is legal on the board those plies lead to.
TEST(Soak, ForceModeGameThenGo) {
  int captures;
  const std::vector<Move> game = WanderingGame(1500, 20240601u, &captures);
  ASSERT_EQ(game.size(), 1500u);
  ASSERT_GE(captures, 10) << "the fixture should exchange pieces too";

  std::string input = "xboard\nprotover 2\nforce\n";
  BoardState pos;
  SetUpFen(kStartFen, pos);
  for (Move m : game) {
    input += MoveToText(m);
    input += "\n";
    PlayGameMove(pos, m);
  }
  input += "time 20\ngo\nping 1";

  const CommandRun run = RunEngineUntil(input, "pong 1");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> out = SplitLines(run.out);
  int echoes = 0;
  std::string answer;
  for (const std::string& line : out) {
    ASSERT_EQ(line.find("Illegal move"), std::string::npos) << "after " << echoes << " moves";
    ASSERT_EQ(line.find("Error"), std::string::npos) << line;
    if (line.rfind("you entered ", 0) == 0) echoes++;
    if (line.rfind("move ", 0) == 0 || line == "resign") answer = line;
  }
  EXPECT_EQ(echoes, 1500);
  ASSERT_EQ(answer.rfind("move ", 0), 0u) << "answer: " << answer;
  ASSERT_EQ(answer.size(), 9u);
  EXPECT_TRUE(IsMoveText(answer.c_str() + 5));
  EXPECT_TRUE(IsLegal(pos, TextToMove(answer.c_str() + 5))) << answer;
  EXPECT_EQ(out.back(), "pong 1");
}

// Boards crowded with rooks, as no game reaches: their capture trees would grow beyond any clock
// within the first iteration. "setboard" refuses them, and the engine plays on from the game it
// had, the start position, legally.
TEST(Soak, CrowdedBoardsAreRefused) {
  const char* const fens[] = {
      "RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr w",
      "CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/ccccccccc/ccccccccc/ccccccccc/ccccccccc/ccccccccc b",
      "RRRRKRRRR/RRRRRRR2/9/9/9/9/9/9/rrrrrrr2/rrrrkrrrr w",
  };
  BoardState start;
  SetUpFen(kStartFen, start);
  for (const char* fen : fens) {
    const CommandRun run = RunEngineUntil("xboard\nsetboard " + std::string(fen) + "\ntime 1\ngo\nping 1", "pong 1");
    EXPECT_EQ(run.status, 0) << fen;
    EXPECT_NE(run.out.find("\ntellusererror Illegal position\n"), std::string::npos) << fen;
    const std::vector<std::string> out = SplitLines(run.out);
    ASSERT_GE(out.size(), 2u) << fen;
    const std::string& answer = out[out.size() - 2];
    ASSERT_EQ(answer.rfind("move ", 0), 0u) << fen << ": " << answer;
    EXPECT_TRUE(IsLegal(start, TextToMove(answer.c_str() + 5))) << fen << ": " << answer;
    EXPECT_EQ(out.back(), "pong 1");
  }
}

struct SelfPlayCase {
  const char* name;
  const char* fen;
  int plies;       // "go" lines sent, one engine move each
  bool mayFinish;  // the game may end early in a mate or stalemate
};

// Test names and failure reports show the case by its name.
void PrintTo(const SelfPlayCase& c, std::ostream* os) { *os << c.name; }

// Advisors and elephants never cross the river and a lone pawn cannot break a full defence, so
// this game cannot be won and runs its full length.
const char kFortressFen[] = "2eakae2/9/9/2p6/9/9/6P2/9/4A4/2E1KAE2 w - - 0 1";

class SelfPlay : public testing::TestWithParam<SelfPlayCase> {};

// The engine plays both sides through the protocol on a fast clock: every move it announces
// is legal on the board here, and it resigns only when it has no legal move.
TEST_P(SelfPlay, LegalToTheEnd) {
  const SelfPlayCase& c = GetParam();
  std::string input = "xboard\nprotover 2\nforce\nsetboard " + std::string(c.fen) + "\n";
  for (int i = 0; i < c.plies; i++) input += "time 5\ngo\n";
  input += "ping 1";

  BoardState pos;
  SetUpFen(c.fen, pos);
  const CommandRun run = RunEngineUntil(input, "pong 1");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> out = SplitLines(run.out);
  int moves = 0;
  bool resigned = false;
  for (const std::string& line : out) {
    ASSERT_EQ(line.find("Error"), std::string::npos) << line;
    if (line == "resign") {
      ASSERT_TRUE(LegalMoves(pos).empty()) << "resigned with a legal move after " << moves << " plies";
      resigned = true;
    } else if (line.rfind("move ", 0) == 0) {
      ASSERT_FALSE(resigned) << "a move after resigning";
      const Move mv = TextToMove(line.c_str() + 5);
      ASSERT_TRUE(IsMoveText(line.c_str() + 5) && IsLegal(pos, mv)) << line << " after " << moves << " plies";
      PlayGameMove(pos, mv);
      moves++;
    }
  }
  EXPECT_EQ(out.back(), "pong 1");
  if (!c.mayFinish || !resigned) {
    EXPECT_EQ(moves, c.plies);
  }
}

INSTANTIATE_TEST_SUITE_P(Soak, SelfPlay,
                         testing::Values(SelfPlayCase{"StartPosition", kStartFen, 400, true},
                                         SelfPlayCase{"Fortress", kFortressFen, 600, false}),
                         [](const testing::TestParamInfo<SelfPlayCase>& param) { return param.param.name; });

// Runs protocol lines on the engine in this process, its output sent to /dev/null.
class QuietEngine {
 public:
  QuietEngine() { StartEngine(); }
  void Send(const std::string& text) { SendLine(text); }

 private:
  QuietStdout quiet_;
};

// Four quiet plies that bring the board back where it was: a piece of each side steps away and
// back. Found by trying, so that any position of the wandering game will do.
std::vector<Move> ReturningCycle(BoardState& pos) {
  auto reversible = [&](Move m) {
    const int kind = pos.squares[MoveFrom(m)] & 7;
    return !pos.squares[MoveTo(m)] && kind != kPawn;
  };
  auto reverse = [](Move m) { return ComposeMove(MoveTo(m), MoveFrom(m)); };
  for (Move a : LegalMoves(pos)) {
    if (!reversible(a)) continue;
    PlayMove(pos, a);
    for (Move b : LegalMoves(pos)) {
      if (!reversible(b)) continue;
      PlayMove(pos, b);
      bool back = IsLegal(pos, reverse(a));
      if (back) {
        PlayMove(pos, reverse(a));
        back = IsLegal(pos, reverse(b));
        TakeBackMove(pos);
      }
      TakeBackMove(pos);
      if (back) {
        TakeBackMove(pos);
        return {a, b, reverse(a), reverse(b)};
      }
    }
    TakeBackMove(pos);
  }
  return {};
}

// Late in a long game, and wherever the stack is trimmed relative to the cycle, a position
// brought back by four quiet plies is seen as a repetition, and the third return as threefold.
TEST(Soak, RepetitionSeenLateAndAcrossTrims) {
  int captures;
  const std::vector<Move> game = WanderingGame(1100, 777u, &captures);
  ASSERT_EQ(game.size(), 1100u);
  std::vector<size_t> lengths;
  for (size_t n = 176; n <= 196; n++) lengths.push_back(n);
  for (size_t n = 1080; n <= 1100; n += 3) lengths.push_back(n);
  for (size_t n : lengths) {
    BoardState mine;
    SetUpFen(kStartFen, mine);
    for (size_t i = 0; i < n; i++) PlayGameMove(mine, game[i]);
    const std::vector<Move> cycle = ReturningCycle(mine);
    ASSERT_EQ(cycle.size(), 4u) << "no returning cycle after " << n << " plies";

    QuietEngine engine;
    engine.Send("force");
    for (size_t i = 0; i < n; i++) engine.Send(MoveToText(game[i]));
    ASSERT_EQ(position.key.slotKey, mine.key.slotKey) << n;
    for (int round = 1; round <= 3; round++) {
      for (Move m : cycle) {
        engine.Send(MoveToText(m));
        ASSERT_LE(position.recordCount, kRecordStackSize - kMaxPly) << n;
      }
      ASSERT_EQ(position.key.slotKey, mine.key.slotKey) << n;
      EXPECT_NE(RepetitionFlags(1) & kRepFound, 0) << "after " << n << " plies, round " << round;
      if (round == 3) {
        EXPECT_NE(RepetitionFlags(3), 0) << "threefold after " << n << " plies";
      }
    }
  }
}

}  // namespace
