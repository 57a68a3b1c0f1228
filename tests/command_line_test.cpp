// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines as GUIs write them: CR LF line ends, runs of blanks and tabs, blanks before the
// command word, lines longer than the buffer, and the clock as XBoard sends it. Each line runs
// through the command loop's own dispatch in this process; its answer is captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/command_loop.h"
#include "protocol/engine_state.h"
#include "protocol/input.h"
#include "protocol/post_line.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/root.h"
#include "tests/support.h"

namespace {

// What a command can change, to compare two ways of writing it.
struct EngineState {
  std::string output;
  int turn, engine, mps, base, inc, toGo, left, post, side, plies;
  uint32_t slotKey;
  bool operator==(const EngineState& o) const {
    return output == o.output && turn == o.turn && engine == o.engine && mps == o.mps && base == o.base &&
           inc == o.inc && toGo == o.toGo && left == o.left && post == o.post && side == o.side &&
           plies == o.plies && slotKey == o.slotKey;
  }
};

std::ostream& operator<<(std::ostream& os, const EngineState& s) {
  return os << "output [" << s.output << "] turn " << s.turn << " engine " << s.engine << " level " << s.mps << "/"
            << s.base << "/" << s.inc << " to go " << s.toGo << " left " << s.left << " post " << s.post << " side "
            << s.side << " plies " << s.plies;
}

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override { StartQuietly(); }
  // A fresh start without a book, its banner dropped.
  static void StartQuietly() {
    testing::internal::CaptureStdout();
    StartEngine();
    BookCount = 0;
    fflush(stdout);
    testing::internal::GetCapturedStdout();
  }
  // Runs the raw line (its line end included) and returns what it answered and left behind.
  static EngineState Run(const std::string& raw) {
    testing::internal::CaptureStdout();
    SendLine(raw);
    fflush(stdout);
    EngineState s;
    s.output = testing::internal::GetCapturedStdout();
    s.turn = turnColour, s.engine = engineColour, s.mps = gameClock.movesPerPeriod, s.base = gameClock.baseTimeMs;
    s.inc = gameClock.incrementMs, s.toGo = gameClock.movesToGo, s.left = gameClock.timeLeftMs, s.post = postEnabled;
    s.side = position.side, s.plies = GamePlies(), s.slotKey = position.key.slotKey;
    return s;
  }
  // Runs the lines from a fresh start, each with the given line end.
  static std::vector<EngineState> RunAll(const std::vector<std::string>& lines, const char* ending) {
    StartQuietly();
    std::vector<EngineState> states;
    for (const std::string& l : lines) states.push_back(Run(l + ending));
    return states;
  }
};

// Every command gives the same answer and leaves the same state whether its line ends in LF or
// in CR LF, and whether its words are parted by one blank or by runs of blanks and tabs, with
// blanks before the first.
TEST_F(CommandLineTest, LineEndsAndBlanksChangeNothing) {
  const std::vector<std::string> plain = {
      "xboard", "protover 2", "new", "random", "level 40 0:10 0.5", "st 3", "sd 4", "time 500", "otim 400",
      "post", "nopost", "ping 5", "force", "white", "black", "go", "force",
      "setboard rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RHEAKAEHR b 0 1", "h7e7", "e2e5", "a0a0",
      "h0g2", "undo", "remove", "undo", "remove", "level 0 2:30 5", "pingpong", "quit"};
  const std::vector<std::string> spaced = {
      "  xboard", "protover \t 2", "\tnew", "random  ", "level\t40  0:10 \t0.5", "  st   3", "sd\t4",
      "time  500", "otim\t\t400", " post", "nopost\t", "ping   5", " force", "white ", "\t black", "go",
      "force", "setboard \t rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RHEAKAEHR\tb  0\t1", "  h7e7",
      "\te2e5", " a0a0", "h0g2", " undo", "remove ", "\tundo", "  remove", "level  0\t2:30  5", " pingpong",
      " quit"};
  const std::vector<EngineState> lf = RunAll(plain, "\n");
  const std::vector<EngineState> crlf = RunAll(plain, "\r\n");
  const std::vector<EngineState> blanks = RunAll(spaced, "\r\n");
  for (size_t i = 0; i < plain.size(); i++) {
    EXPECT_EQ(crlf[i], lf[i]) << plain[i] << " with CR LF";
    EXPECT_EQ(blanks[i], lf[i]) << "[" << spaced[i] << "]";
  }
  // The lines did what they say: black to move after the setboard, then black's move made and
  // the two illegal ones refused with the answer and its empty line.
  EXPECT_EQ(lf[4].inc, 500);
  EXPECT_EQ(lf[11].output, "pong 5\n");
  EXPECT_EQ(lf[17].side, kBlack);
  EXPECT_EQ(lf[18].plies, 1);
  EXPECT_EQ(lf[19].output, "you entered 77a7\nIllegal move:e2e5\n\n");
  EXPECT_EQ(lf[20].output, "you entered c3c3\nIllegal move:a0a0\n\n");
  EXPECT_EQ(lf[21].plies, 2);
  EXPECT_EQ(lf[22].plies, 1);
  EXPECT_EQ(lf[23].output, "Error (no move to take back): remove\n");
  EXPECT_EQ(lf[24].plies, 0);
  EXPECT_EQ(lf[27].output, "Error (unknown command): pingpong\n");
  for (const char* quit : {"quit\n", "quit\r\n", "  quit \r\n", "\tquit"}) EXPECT_FALSE(SendLine(quit)) << quit;
}

// A bad FEN, however its line ends, leaves the position and its side to move as they were, so
// the engine thinks for the side that really is to move.
TEST_F(CommandLineTest, RefusedSetboardKeepsPositionAndSide) {
  Run("setboard 4k4/9/9/9/9/9/9/9/4R4/3K5 b 0 1\r\n");
  ASSERT_EQ(position.side, kBlack);
  static BoardState before;
  before = position;
  for (const char* bad : {"setboard 4k4/9/9/9/9/9/9/9/4R4/3K5 x 0 1\r\n", "setboard 4k4/9/9/9/9/9/9/4R4/3K5 w\n",
                          "setboard 4k4/9/9/9/9/9/9/9/4R4/3K5\r\n", "setboard\r\n"}) {
    const EngineState s = Run(bad);
    EXPECT_EQ(s.output.rfind("error: bad FEN(", 0), 0u) << bad << s.output;
    EXPECT_EQ(memcmp(position.squares, before.squares, 256), 0) << bad;
    EXPECT_EQ(position.side, kBlack) << bad;
    EXPECT_EQ(position.key.slotKey, before.key.slotKey) << bad;
  }
  Run("go\r\n");
  ASSERT_EQ(engineColour, turnColour);
  SetTimeLeft(50);
  BookCount = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunLoopStep(), kStepMoved);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(GamePlies(), 1);
  const Move played = position.records[position.recordCount - 1].move;
  EXPECT_TRUE(IsPseudoLegal(before, played)) << MoveToText(played);
  EXPECT_EQ(position.side, kRed);
}

// "white" and "black" give the turn to that side on the board too, by passing the move where the
// board's side differs, so the engine never moves for the wrong colour and the key stays the
// board's; passing back takes the pass back (XBoard's "black ... white go" leaves the game as it
// was), "undo" takes a move back with the passes after it, and a side in check cannot pass.
TEST_F(CommandLineTest, ColourCommandsSetTheSideToMove) {
  const uint32_t startKey = Run("new\n").slotKey;
  Run("force\n");
  EngineState s = Run("black\n");
  EXPECT_EQ(s.side, kBlack);
  EXPECT_EQ(s.turn, kBlackColour);
  EXPECT_EQ(s.engine, kRedColour);
  EXPECT_EQ(s.plies, 1);
  EXPECT_EQ(Run("force\n").output, "");
  EXPECT_EQ(Run("h2e2\n").output, "you entered a7aa\nIllegal move:h2e2\n\n");
  s = Run("white\n");
  EXPECT_EQ(s.side, kRed);
  EXPECT_EQ(s.plies, 0);
  EXPECT_EQ(s.slotKey, startKey);
  EXPECT_EQ(PositionFault(position), nullptr);

  // A pass between two red moves: the board, its key and the take-backs agree.
  Run("force\n");
  Run("h2e2\n");
  s = Run("white\n");
  EXPECT_EQ(s.side, kRed);
  EXPECT_EQ(s.turn, kRedColour);
  EXPECT_EQ(Run("force\n").output, "");
  EXPECT_EQ(Run("h0g2\n").plies, 3);
  EXPECT_EQ(PositionFault(position), nullptr);
  EXPECT_EQ(Run("b7e7\n").output, "you entered 5754\n");
  EXPECT_EQ(Run("undo\n").side, kBlack);
  s = Run("undo\n");
  EXPECT_EQ(s.side, kRed);
  EXPECT_EQ(s.turn, kRedColour);
  EXPECT_EQ(s.plies, 2);
  s = Run("undo\n");
  EXPECT_EQ(s.plies, 0);
  EXPECT_EQ(s.side, kRed);
  EXPECT_EQ(s.slotKey, startKey);
  EXPECT_EQ(Run("undo\n").output, "Error (no move to take back): undo\n");

  // A move after a pass goes back alone; the pass before it stays, and no move is left to take.
  Run("black\n");
  Run("force\n");
  Run("h9g7\n");
  s = Run("undo\n");
  EXPECT_EQ(s.plies, 1);
  EXPECT_EQ(s.side, kBlack);
  EXPECT_EQ(s.turn, kBlackColour);
  EXPECT_EQ(Run("remove\n").output, "Error (no move to take back): remove\n");

  // Red in check cannot hand the move to black, whose rook could take the king.
  Run("setboard 3k5/9/9/9/9/9/9/9/4r4/4K4 w\n");
  const EngineState before = Run("force\n");
  s = Run("black\n");
  EXPECT_EQ(s.output, "Error (the side to move is in check): black\n");
  s.output = before.output;
  EXPECT_EQ(s, before);

  // "black" and "go": the engine plays black's move from the start.
  Run("new\n");
  Run("force\n");
  Run("black\n");
  Run("go\n");
  SetTimeLeft(50);
  testing::internal::CaptureStdout();
  {
    const OpenInput input;
    EXPECT_EQ(RunLoopStep(), kStepMoved);
  }
  testing::internal::GetCapturedStdout();
  const Move played = position.records[position.recordCount - 1].move;
  BoardState blackFirst;
  SetUpFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR b", blackFirst);
  EXPECT_TRUE(IsLegal(blackFirst, played)) << MoveToText(played);
  EXPECT_EQ(position.side, kRed);
  EXPECT_EQ(turnColour, kRedColour);
}

// A board no game reaches is refused in the protocol's words as well as the engine's own; the
// game before it goes on, in force mode.
TEST_F(CommandLineTest, ImpossibleBoardKeepsTheGame) {
  Run("new\n");
  Run("h2e2\n");
  const EngineState before = Run("ping 1\n");
  EngineState s = Run("setboard 4k4/4R4/9/9/9/9/9/9/9/3K5 w\n");
  EXPECT_EQ(s.output, "error: illegal position: black is in check but not to move\ntellusererror Illegal position\n");
  EXPECT_EQ(s.engine, kNoColour);
  s.output = before.output;
  s.engine = before.engine;
  EXPECT_EQ(s, before);
  s = Run("setboard 4k4/9/9/9/9/9/9/9/9/4K4 w\n");
  EXPECT_EQ(s.output, "error: illegal position: the kings face each other\ntellusererror Illegal position\n");
  EXPECT_EQ(s.plies, 1);
}

// The rest of a line longer than the buffer belongs to that line: it is read and dropped, never
// run as a command of its own, whatever it holds and wherever the cut falls.
TEST_F(CommandLineTest, OverlongLineIsAnsweredOnce) {
  for (size_t junk : {size_t(250), size_t(251), size_t(255), size_t(300), size_t(2000)}) {
    std::string text = std::string(junk, 'x') + "h2e2 ping 9\r\n" + "ping 1\n" + std::string(254, ' ') + "\r\nping 2";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    close(fds[1]);
    SetInputDescriptor(fds[0]);
    std::vector<std::string> lines;
    char line[kInputLineSize];
    while (ReadInputLine(line)) lines.push_back(line);
    close(fds[0]);
    SetInputDescriptor(0);
    ASSERT_EQ(lines.size(), 4u) << junk;
    EXPECT_EQ(lines[0], text.substr(0, 255)) << junk;
    EXPECT_EQ(lines[1], "ping 1");
    EXPECT_EQ(lines[3], "ping 2");  // the last line needs no line end
    StartQuietly();
    for (std::string& l : lines) {
      const EngineState s = Run(l);
      EXPECT_EQ(s.plies, 0) << junk << ": a move was read from the cut-off rest";
      EXPECT_EQ(s.output.find("pong 9"), std::string::npos);
    }
  }
}

// XBoard writes a fractional increment ("level 0 0:10 0.5"); base and increment are read to the
// millisecond, and the engine's budget counts the increment.
TEST_F(CommandLineTest, LevelToTheMillisecond) {
  struct Case {
    const char* line;
    int mps, base, inc;
  } cases[] = {
      {"level 40 5 0", 40, 300000, 0},          {"level 0 2:30 5", 0, 150000, 5000},
      {"level 0 0:10 0.5", 0, 10000, 500},      {"level 40 0:05 0", 40, 5000, 0},
      {"level 40 0.5 0", 40, 30000, 0},         {"level 0 1:30.25 0.125", 0, 90250, 125},
      {"level 0 1 0.0005", 0, 60000, 0},        {"level 60 10 2.75", 60, 600000, 2750},
  };
  for (const Case& c : cases) {
    const EngineState s = Run(std::string(c.line) + "\n");
    EXPECT_EQ(s.output, "") << c.line;
    EXPECT_EQ(s.mps, c.mps) << c.line;
    EXPECT_EQ(s.base, c.base) << c.line;
    EXPECT_EQ(s.left, c.base) << c.line;
    EXPECT_EQ(s.inc, c.inc) << c.line;
  }
  for (const char* bad : {"level 40\n", "level 40 5:x 0\n", "level 40 . 0\n", "level 40 5:30\n"}) {
    Run("level 40 5 0\n");
    const EngineState s = Run(bad);
    EXPECT_EQ(s.output, "Error (missing number): level\n") << bad;
    EXPECT_EQ(s.base, 300000) << bad;
  }
  // 10 s and half a second a move: the whole game is one period, so 40 moves are assumed; the
  // budget shares the time left and the 39 increments to come.
  Run("level 0 0:10 0.5\n");
  Run("new\n");
  Run("go\n");
  EXPECT_EQ(gameClock.movesToGo, 0);
  EXPECT_EQ(MoveBudget(gameClock.movesToGo, gameClock.timeLeftMs, gameClock.incrementMs), (39 * 500 + 10000) / 94);
  GameClock clock = gameClock;
  ChargeClock(clock, 313);
  EXPECT_EQ(clock.timeLeftMs, 10000 - 313 + 500);
}

}  // namespace
