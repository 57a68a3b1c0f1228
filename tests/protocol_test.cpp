// Drives the built engine as a GUI would: every tests/data/transcripts/*.txt holds the lines sent
// ("> "), the lines expected back in order ("< " exact, "~ " a regular expression), comments
// ("# ") and optionally the expected exit status ("= N", 0 when absent). It is a conversation: a
// line is sent only once every line expected before it has come, as a GUI waits for the
// engine's move before it sends the next; lines sent one after another go at once. The engine
// runs in a folder of its own without a book, unless the transcript has the line "@ book",
// which runs it from the build's engine folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "board/keys.h"
#include "protocol/engine_state.h"
#include "protocol/front_end.h"
#include "protocol/uci_common.h"
#include "tests/support.h"

namespace {

// The lines of a transcript in order: '>' sent, '<' or '~' expected.
struct Transcript {
  std::vector<std::string> lines;
  int exitStatus = 0;
  bool withBook = false;
};

Transcript ReadTranscript(const std::string& path) {
  Transcript t;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string body = line.size() > 2 ? line.substr(2) : "";
    switch (line[0]) {
      case '>':
      case '<':
      case '~': t.lines.push_back(line.substr(0, 1) + body); break;
      case '=': t.exitStatus = atoi(body.c_str()); break;
      case '@': t.withBook = body == "book"; break;
      default: ADD_FAILURE() << path << ": bad line " << line;
    }
  }
  return t;
}

std::vector<std::string> TranscriptFiles() {
  std::vector<std::string> files;
  std::string dir = QUORVEX_TEST_DATA "/transcripts";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") files.push_back(name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

class TranscriptTest : public testing::TestWithParam<std::string> {};

TEST_P(TranscriptTest, OutputMatches) {
  Transcript t = ReadTranscript(QUORVEX_TEST_DATA "/transcripts/" + GetParam());
  const std::string engine = QUORVEX_ENGINE;
  EngineProcess process(t.withBook ? engine.substr(0, engine.rfind('/')) : "");
  int expected = 0;
  for (const std::string& entry : t.lines) {
    if (entry[0] == '>') {
      process.Send(entry.substr(1));
      continue;
    }
    expected++;
    std::string got;
    if (!process.ReadLine(got, 60)) got = "<missing>";
    if (entry[0] == '<') {
      ASSERT_EQ(got, entry.substr(1)) << "line " << expected;
    } else {
      ASSERT_TRUE(std::regex_match(got, std::regex(entry.substr(1)))) << "line " << expected << ": " << got << " !~ "
                                                                      << entry.substr(1);
    }
  }
  process.CloseInput();
  std::string extra;
  if (process.ReadLine(extra, 60)) ADD_FAILURE() << "line " << expected + 1 << ": unexpected output: " << extra;
  EXPECT_EQ(process.Wait(60), t.exitStatus);
}

INSTANTIATE_TEST_SUITE_P(Transcripts, TranscriptTest, testing::ValuesIn(TranscriptFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param.substr(0, param.param.size() - 4);
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The first word chooses the protocol; only "uci" and "ucci" themselves leave xboard.
TEST(FrontEnd, FirstWordChoosesTheProtocol) {
  struct Case {
    const char* line;
    FrontEnd chosen;
  } cases[] = {
      {"uci\n", kUciFrontEnd},     {"ucci\n", kUcciFrontEnd}, {"uci\r\n", kUciFrontEnd},
      {"  uci extra\n", kUciFrontEnd}, {"xboard\n", kXboardFrontEnd}, {"UCI\n", kXboardFrontEnd},
      {"ucinewgame\n", kXboardFrontEnd}, {"uc\n", kXboardFrontEnd}, {"h2e2\n", kXboardFrontEnd},
  };
  for (const Case& c : cases) EXPECT_EQ(FrontEndOfLine(c.line), c.chosen) << c.line;
}

// Every way GUIs write a position sets up the same board, side and key as the xboard FEN.
TEST(UciNotation, FenFormsSetUpTheSameBoard) {
  struct Case {
    const char* line;  // the words after "position"
    const char* fen;   // the same position as setboard reads it
  } cases[] = {
      {"startpos", kStartFen},
      {"fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", kStartFen},
      {"fen rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w", kStartFen},
      {"fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR r moves", kStartFen},
      {"fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR", kStartFen},
      {"fen 3k5/4a4/2n1b4/9/9/9/9/2B1N4/4A4/4K4 b 0 1", "3k5/4a4/2h1e4/9/9/9/9/2E1H4/4A4/4K4 b"},
      {"fen 3k5/4a4/2h1e4/9/9/9/9/2E1H4/4A4/4K4 b - - 0 1", "3k5/4a4/2h1e4/9/9/9/9/2E1H4/4A4/4K4 b"},
      {"startpos moves h2e2 h9g7", "rheakae1r/9/1c4hc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RHEAKAEHR w"},
  };
  for (const Case& c : cases) {
    BoardState expected;
    SetUpFen(c.fen, expected);
    char line[256];
    snprintf(line, sizeof line, "%s", c.line);
    char* tokens[64];
    const int n = SplitTokens(line, tokens, 64);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SetUpUciPosition(tokens, n)) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.line;
    EXPECT_EQ(memcmp(position.squares, expected.squares, sizeof expected.squares), 0) << c.line;
    EXPECT_EQ(position.side, expected.side) << c.line;
    EXPECT_EQ(position.key.guard2, expected.key.guard2) << c.line;
    EXPECT_EQ(PositionFault(position), nullptr) << c.line;
  }
}

TEST(UciNotation, MoveTextInBothRankNumberings) {
  struct Case {
    int rankBase;
    const char* text;
    const char* engineText;  // the same move in the engine's own text, "" when no move
  } cases[] = {
      {0, "h2e2", "h2e2"},   {0, "a0i9", "a0i9"},   {1, "h3e3", "h2e2"},  {1, "h10g8", "h9g7"},
      {1, "a1i10", "a0i9"},  {0, "a10a9", ""},      {1, "h0e0", ""},      {1, "h11e1", ""},
      {0, "j1a1", ""},       {0, "h2e2x", ""},      {0, "h2e", ""},       {0, "", ""},
      {0, "H2E2", ""},       {1, "a10a1", "a9a0"},
  };
  for (const Case& c : cases) {
    uciRankBase = c.rankBase;
    const Move mv = ReadUciMove(c.text);
    if (!*c.engineText) {
      EXPECT_EQ(mv, 0) << c.text;
      continue;
    }
    EXPECT_EQ(mv, M(c.engineText)) << c.text;
    EXPECT_STREQ(WriteUciMove(mv), c.text);
  }
  uciRankBase = 0;
}

// The clock of the side to move, in the dialect's units; unknown words and missing numbers are
// passed over.
TEST(UciGo, ParametersInEveryCombination) {
  auto uci = [](const char* text, bool blackToMove) {
    SetUpFen(blackToMove ? "4k4/9/9/9/9/9/9/9/9/4K4 b" : "4k4/9/9/9/9/9/9/9/9/4K4 w");
    static char line[256];
    snprintf(line, sizeof line, "%s", text);
    char* tokens[64];
    GoParams params;
    ReadUciGo(tokens, SplitTokens(line, tokens, 64), params);
    return params;
  };
  GoParams go = uci("wtime 300000 btime 290000 winc 2000 binc 1000 movestogo 40", false);
  EXPECT_EQ(go.timeLeftMs, 300000);
  EXPECT_EQ(go.incrementMs, 2000);
  EXPECT_EQ(go.movesToGo, 40);
  go = uci("btime 290000 wtime 300000 binc 1000 winc 2000", true);
  EXPECT_EQ(go.timeLeftMs, 290000);
  EXPECT_EQ(go.incrementMs, 1000);
  EXPECT_EQ(go.movesToGo, 0);
  go = uci("ponder joho movetime 4970 depth 7 nodes 5000000 infinite wtime", false);
  EXPECT_TRUE(go.ponder && go.infinite);
  EXPECT_EQ(go.moveTimeMs, 4970);
  EXPECT_EQ(go.depth, 7);
  EXPECT_EQ(go.nodes, 5000000);
  EXPECT_EQ(go.timeLeftMs, kNoTime);
  go = uci("wtime -500 searchmoves e0d0 e0f0 depth 2", false);
  EXPECT_EQ(go.timeLeftMs, -500);
  ASSERT_EQ(go.searchMoveCount, 2);
  EXPECT_EQ(go.searchMoves[1], M("e0f0"));
  EXPECT_EQ(go.depth, 2);
  go = uci("mate 3", false);
  EXPECT_EQ(go.depth, 6);
  go = uci("perft 3", false);
  EXPECT_TRUE(go.perft);
  EXPECT_EQ(go.depth, 3);

  auto ucci = [](const char* text, bool millis) {
    static char line[256];
    snprintf(line, sizeof line, "%s", text);
    char* tokens[64];
    GoParams params;
    ReadUcciGo(tokens, SplitTokens(line, tokens, 64), millis, params);
    return params;
  };
  go = ucci("time 20 opptime 20 oppincrement 1 increment 1", false);
  EXPECT_EQ(go.timeLeftMs, 20000);
  EXPECT_EQ(go.incrementMs, 1000);
  go = ucci("ponder time 41.5 movestogo 12", false);
  EXPECT_TRUE(go.ponder);
  EXPECT_EQ(go.timeLeftMs, 41500);
  EXPECT_EQ(go.movesToGo, 12);
  go = ucci("time 122998 opptime 110000 movetime 4970", true);
  EXPECT_EQ(go.timeLeftMs, 122998);
  EXPECT_EQ(go.moveTimeMs, 4970);
  go = ucci("time 99999999999999999999 increment 7.25", false);
  EXPECT_EQ(go.timeLeftMs, kClockLimitMs * 1000);
  EXPECT_EQ(go.incrementMs, 7250);
  go = ucci("draw depth 9", false);
  EXPECT_EQ(go.depth, 9);
  EXPECT_EQ(go.timeLeftMs, kNoTime);
}

// The clock is budgeted as the xboard engine turn budgets it; movetime caps it.
TEST(UciGo, TimeBudget) {
  struct Case {
    int64_t left, increment;
    int movesToGo;
    int64_t moveTime;
    uint32_t limit, abort;
  } cases[] = {
      {300000, kNoTime, 40, kNoTime, 3191, 150000},        // as "level 40 5 0"
      {150000, 5000, 0, kNoTime, 3670, 75000},             // sudden death counts as 40 to go
      {10000, kNoTime, 1, kNoTime, 625, 5000},             // the period's last move
      {300000, kNoTime, 40, 1000, 1000, 1000},             // movetime caps both
      {kNoTime, kNoTime, 0, 4970, 4970, 4970},             // movetime alone
      {-2000, kNoTime, 0, kNoTime, 0, UINT32_MAX},         // overdrawn: the first iteration's move
      {kNoTime, kNoTime, 0, kNoTime, UINT32_MAX, UINT32_MAX},  // depth, nodes or stop end it
  };
  for (const Case& c : cases) {
    GoParams go{};
    go.timeLeftMs = c.left, go.incrementMs = c.increment, go.movesToGo = c.movesToGo, go.moveTimeMs = c.moveTime;
    const GoBudget b = BudgetOfGo(go);
    EXPECT_EQ(b.limitMs, c.limit) << c.left << " " << c.moveTime;
    EXPECT_EQ(b.abortMs, c.abort) << c.left << " " << c.moveTime;
  }
}

TEST(UciScore, CentipawnsAndMates) {
  struct Case {
    int score;
    const char* uci;
    const char* ucci;
  } cases[] = {
      {25, "cp 100", "100"},       {-3, "cp -12", "-12"},        {9999, "mate 1", "9999"},
      {9997, "mate 2", "9997"},    {-9998, "mate -1", "-9998"},  {-9996, "mate -2", "-9996"},
      {9890, "cp 39560", "39560"},  // a repetition lost by the opponent is no mate
  };
  for (const Case& c : cases) {
    char buf[32];
    FormatUciScore(buf, sizeof buf, c.score);
    EXPECT_STREQ(buf, c.uci) << c.score;
    FormatUcciScore(buf, sizeof buf, c.score);
    EXPECT_STREQ(buf, c.ucci) << c.score;
  }
}

// An interrupt, as GUIs send before each move, must neither end nor disturb the engine.
TEST(Protocol, InterruptIsIgnored) {
  const EngineFolder folder;
  int toEngine[2], fromEngine[2];
  ASSERT_EQ(pipe(toEngine), 0);
  ASSERT_EQ(pipe(fromEngine), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toEngine[0], 0);
    dup2(fromEngine[1], 1);
    close(toEngine[1]);
    close(fromEngine[0]);
    if (chdir(folder.path().c_str()) != 0) _exit(99);
    execl(QUORVEX_ENGINE, QUORVEX_ENGINE, (char*)nullptr);
    _exit(98);
  }
  close(toEngine[0]);
  close(fromEngine[1]);
  FILE* out = fdopen(fromEngine[0], "r");
  char line[256];
  ASSERT_TRUE(fgets(line, sizeof line, out));  // the banner: the engine is up
  kill(pid, SIGINT);
  usleep(100000);
  kill(pid, SIGINT);
  const char cmds[] = "ping 3\nquit\n";
  ASSERT_EQ(write(toEngine[1], cmds, sizeof cmds - 1), ssize_t(sizeof cmds - 1));
  close(toEngine[1]);
  std::string rest;
  while (fgets(line, sizeof line, out)) rest += line;
  fclose(out);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(rest, "tellics say     by Veldor\npong 3\n");
}

// The engine on pipes, driven line by line as a GUI drives it, with time limits on its answers.
class Gui {
 public:
  Gui() {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) || pipe(out)) abort();
    pid_ = fork();
    if (pid_ < 0) abort();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (chdir(folder_.path().c_str()) != 0) _exit(99);
      execl(QUORVEX_ENGINE, QUORVEX_ENGINE, (char*)nullptr);
      _exit(98);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Gui() {
    if (to_ >= 0) close(to_);
    close(from_);
    // Only a child still running is killed: kill(-1) would reach every process there is.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(to_, text.data(), text.size()), ssize_t(text.size()));
  }
  void CloseInput() {
    close(to_);
    to_ = -1;
  }
  // Seconds until the first line starting with prefix comes, or -1 when it does not within
  // timeout seconds; the lines read are kept in lines.
  double Await(const std::string& prefix, double timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      size_t end;
      while ((end = buffered_.find('\n')) != std::string::npos) {
        lines.push_back(buffered_.substr(0, end));
        buffered_.erase(0, end + 1);
        if (lines.back().compare(0, prefix.size(), prefix) == 0) return elapsed;
      }
      if (elapsed > timeout) return -1;
      pollfd p = {from_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return -1;
      buffered_.append(chunk, size_t(n));
    }
  }
  // The exit status once the engine ends within timeout seconds, else -1.
  int Exit(double timeout) {
    for (double waited = 0; pid_ > 0 && waited < timeout; waited += 0.01) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  std::vector<std::string> lines;

 private:
  EngineFolder folder_{"quorvex-gui"};
  pid_t pid_;
  int to_, from_;
  std::string buffered_;
};

// The answers a GUI waits for while the engine thinks come at once, in both protocols:
// isready, stop of an infinite search, stop and ponderhit of a ponder search, quit.
TEST(UciListens, AnswersWhileThinking) {
  for (const char* protocol : {"uci", "ucci"}) {
    SCOPED_TRACE(protocol);
    Gui gui;
    const bool uci = protocol[3] == 0;
    gui.Send(protocol);
    ASSERT_GE(gui.Await(uci ? "uciok" : "ucciok", 5), 0);
    gui.Send("position startpos moves h2e2");
    gui.Send("go infinite");
    ASSERT_GE(gui.Await("info depth 6", 10), 0);
    gui.Send("isready");
    EXPECT_LT(gui.Await("readyok", 5), 0.2);
    // Thinking goes on without end until stopped.
    EXPECT_LT(gui.Await("bestmove", 0.3), 0);
    gui.Send("stop");
    EXPECT_LT(gui.Await("bestmove", 5), 0.2);

    // Pondering: no move before ponderhit, then a timed search whose ponder time counts.
    gui.Send(uci ? "go ponder wtime 3000 btime 3000" : "go ponder time 3 opptime 3");
    EXPECT_LT(gui.Await("bestmove", 0.5), 0);
    gui.Send("ponderhit");
    EXPECT_LT(gui.Await("bestmove", 5), 2.0);
    gui.Send(uci ? "go ponder wtime 60000 btime 60000" : "go ponder time 60 opptime 60");
    ASSERT_GE(gui.Await("info depth 5", 10), 0);
    gui.Send("stop");
    EXPECT_LT(gui.Await("bestmove", 5), 0.2);

    // Quit in the middle of a search: the move, then the end (UCCI says bye).
    gui.Send("go infinite");
    ASSERT_GE(gui.Await("info depth 5", 10), 0);
    gui.Send("quit");
    EXPECT_LT(gui.Await("bestmove", 5), 0.2);
    if (!uci) {
      EXPECT_LT(gui.Await("bye", 5), 0.2);
    }
    EXPECT_EQ(gui.Exit(5), 0);
  }
}

// Times from the clock: a move within its budget; movetime is kept; the end of input ends an
// infinite search with its move.
TEST(UciListens, ClockAndEndOfInput) {
  Gui gui;
  gui.Send("uci");
  ASSERT_GE(gui.Await("uciok", 5), 0);
  gui.Send("position startpos moves h2e2");
  gui.Send("go wtime 2000 btime 2000");
  // Black's budget is 2000 / 94 = 21 ms; the search is cut at a second at most.
  EXPECT_LT(gui.Await("bestmove", 5), 1.2);
  gui.Send("go movetime 300");
  const double t = gui.Await("bestmove", 5);
  EXPECT_GT(t, 0.25);
  EXPECT_LT(t, 0.6);
  gui.Send("go infinite");
  ASSERT_GE(gui.Await("info depth 4", 10), 0);
  gui.CloseInput();
  EXPECT_LT(gui.Await("bestmove", 5), 0.2);
  EXPECT_EQ(gui.Exit(5), 0);
}

}  // namespace
