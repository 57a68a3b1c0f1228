// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the built engine as a GUI would: every tests/data/transcripts/*.txt holds the lines sent
// ("> "), the lines expected back in order ("< " exact, "~ " a regular expression), comments
// ("# ") and optionally the expected exit status ("= N", 0 when absent). It is a conversation: a
// line is sent only once every line expected before it has come, as a GUI waits for the
// engine's move before it sends the next; lines sent one after another go at once. The engine
// runs in a folder of its own without a book, unless the transcript has the line "@ book",
// which runs it from the build's engine folder (QUORVEX_ENGINE is a copy of the engine with no
// book beside it).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/keys.h"
#include "protocol/command_loop.h"
#include "protocol/engine_state.h"
#include "protocol/front_end.h"
#include "protocol/input.h"
#include "protocol/options.h"
#include "protocol/post_line.h"
#include "protocol/ucci.h"
#include "protocol/uci.h"
#include "protocol/uci_common.h"
#include "rules/move_limit.h"
#include "search/full/nnue/net.h"
#include "search/repetition.h"
#include "search/report.h"
#include "search/search_state.h"
#include "search/threads.h"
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
  EngineProcess process(t.withBook ? QUORVEX_ENGINE_FOLDER : "");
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

// Each protocol's option names reach the one setting they name, in that protocol's spelling and
// value notation, and a name or value a protocol does not take is answered as that protocol
// answers it (UCCI passes over the UCI names its adapters send).
static int NetInUse() { return netLoaded; }

TEST(Options, EachProtocolSetsTheSameSettings) {
  enum : int { kXboard, kUci, kUcci };
  struct Case {
    int protocol;
    const char* line;
    const char* output;
    int (*setting)();  // null: nothing to look at
    int expected;
  } cases[] = {
      {kXboard, "option Use book=0", "", BookEnabled, 0},
      // A file that is no net is refused in each protocol's words, and the net in use stays.
      {kXboard, "option EvalFile=/nonexistent", "tellusererror net file /nonexistent refused: not a net this engine reads; the net in use stays\n", NetInUse, kNetOnAtStart},
      {kUci, "setoption name EvalFile value /etc/hostname", "info string net file /etc/hostname refused: not a net this engine reads; the net in use stays\n", NetInUse, kNetOnAtStart},
      {kUcci, "setoption evalfile <empty>", "", NetInUse, kNetOnAtStart},
      {kXboard, "option Keep table between moves=1", "", TableKept, 1},
      {kXboard, "option Skill=5", "", Skill, 5},
      {kXboard, "option Style=Full", "", Style, kStyleFull},
      {kXboard, "option Rule moves=0", "", RuleMoves, 0},
      {kXboard, "option Style=Quick", "Error (bad value): option\n", Style, kStyleClassic},
      {kXboard, "option style=Full", "Error (unknown option): style\n", Style, kStyleClassic},
      {kXboard, "option Hash=4", "Error (unknown option): Hash\n", nullptr, 0},
      {kXboard, "option Threads=2", "Error (unknown option): Threads\n", Threads, 1},
      {kUci, "setoption name OwnBook value false", "", BookEnabled, 0},
      {kUci, "setoption name keep hash value true", "", TableKept, 1},
      {kUci, "setoption name Ponder value true", "", PonderEnabled, 1},
      {kUci, "setoption name Hash value 2", "", HashMegabytes, 2},
      {kUci, "setoption name Skill value x", "info string no skill x\n", Skill, 20},
      {kUci, "setoption name Style value full", "", Style, kStyleFull},
      {kUci, "setoption name rulemoves value 5000", "", RuleMoves, kMaxRuleMoves},
      {kUci, "setoption name RuleMoves value many", "info string no move limit many\n", RuleMoves, 60},
      {kUci, "setoption name UCI_Variant value shogi", "info string only xiangqi is played\n", nullptr, 0},
      {kUci, "setoption name RanksFromOne value true", "", [] { return uciRankBase; }, 1},
      {kUci, "setoption name usebook value false", "info string no option usebook\n", BookEnabled, 1},
      {kUci, "setoption name Threads value many", "info string no thread count many\n", Threads, 1},
      {kUcci, "setoption usebook off", "", BookEnabled, 0},
      {kUcci, "setoption keephash on", "", TableKept, 1},
      {kUcci, "setoption Hash 1", "", HashMegabytes, 1},
      {kUcci, "setoption usemillisec 1", "", [] { return ucciMillisec; }, 1},
      {kUcci, "setoption skill 9", "", Skill, 9},
      {kUcci, "setoption rulemoves 40", "", RuleMoves, 40},
      {kUcci, "setoption style nope", "info string no style nope\n", Style, kStyleClassic},
      {kUcci, "setoption Threads 0", "", Threads, 1},
      {kUcci, "setoption UCI_Variant shogi", "", nullptr, 0},
      {kUcci, "setoption OwnBook false", "info string no option OwnBook\n", BookEnabled, 1},
      {kUcci, "setoption RanksFromOne true", "info string no option RanksFromOne\n", [] { return uciRankBase; }, 0},
      {kXboard, "option Move Overhead=120", "", MoveOverhead, 120},
      {kUci, "setoption name Move Overhead value 99999", "", MoveOverhead, kMaxMoveOverheadMs},
      {kUci, "setoption name move overhead value soon", "info string no move overhead soon\n", MoveOverhead, kMoveOverheadMs},
      {kUcci, "setoption moveoverhead 0", "", MoveOverhead, 0},
  };
  for (const Case& c : cases) {
    SetBookEnabled(1), SetTableKept(0), SetPonderEnabled(0), SetSkill(20), SetStyle(kStyleClassic), SetThreads(1);
    SetMoveOverhead(kMoveOverheadMs);
    SetRuleMoves(kDefaultRuleMoves);
    uciRankBase = 0, ucciMillisec = 0;
    char line[256];
    snprintf(line, sizeof line, "%s", c.line);
    testing::internal::CaptureStdout();
    if (c.protocol == kXboard)
      ExecuteLine(line);
    else if (c.protocol == kUci)
      ExecuteUciLine(line);
    else
      ExecuteUcciLine(line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.line;
    if (c.setting) {
      EXPECT_EQ(c.setting(), c.expected) << c.line;
    }
  }
  SetBookEnabled(1), SetTableKept(0), SetSkill(20), SetThreads(1), SetMoveOverhead(kMoveOverheadMs), SetRuleMoves(kDefaultRuleMoves);
  uciRankBase = 0, ucciMillisec = 0;
  SetHashMegabytes(16);
}

// Threads are cut to the cores the process may run on (its affinity mask, here two cores), in
// each protocol's words; within them a count is taken as it is.
TEST(Options, ThreadsCutToTheUsableCores) {
  cpu_set_t saved, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "needs two cores";
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; kept < 2; cpu++)
    if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &two), kept++;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(MaxSearchThreads(), 2);
  struct Case {
    bool (*execute)(char*);
    const char* line;
    const char* output;
    int threads;
  } cases[] = {
      {ExecuteLine, "cores 2", "", 2},
      {ExecuteLine, "cores 3", "Error (out of range, the engine takes 2 threads): cores 3\n", 2},
      {ExecuteLine, "cores 0", "Error (out of range, the engine takes 1 thread): cores 0\n", 1},
      {ExecuteUciLine, "setoption name Threads value 2", "", 2},
      {ExecuteUciLine, "setoption name threads value 8",
       "info string threads 8 cut to 2: the cores this engine may run on\n", 2},
      {ExecuteUciLine, "setoption name Threads value 5000",
       "info string Threads 5000 cut to 2: the cores this engine may run on\n", 2},
      {ExecuteUcciLine, "setoption threads 4", "info string threads 4 cut to 2: the cores this engine may run on\n", 2},
      {ExecuteUcciLine, "setoption Threads 0", "", 1},
  };
  for (const Case& c : cases) {
    SetThreads(1);
    char line[256];
    snprintf(line, sizeof line, "%s", c.line);
    testing::internal::CaptureStdout();
    c.execute(line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.line;
    EXPECT_EQ(Threads(), c.threads) << c.line;
  }
  SetThreads(1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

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
      {"fen 3k5/4a4/2n1b4/9/9/9/9/4B1N2/4A4/4K4 b 0 1", "3k5/4a4/2h1e4/9/9/9/9/4E1H2/4A4/4K4 b"},
      {"fen 3k5/4a4/2h1e4/9/9/9/9/4E1H2/4A4/4K4 b - - 0 1", "3k5/4a4/2h1e4/9/9/9/9/4E1H2/4A4/4K4 b"},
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

// A move list longer than the game kept stops at its limit, the game up to there intact.
TEST(UciNotation, MovesPastTheLongestGameAreRefused) {
  BuildKeyTables();
  static const char* const kCycle[] = {"h0g2", "h9g7", "g2h0", "g7h9"};
  std::vector<std::string> words = {"startpos", "moves"};
  for (int i = 0; i < kMaxGamePlies + 4; i++) words.push_back(kCycle[i % 4]);
  std::vector<char*> tokens;
  for (std::string& w : words) tokens.push_back(&w[0]);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(SetUpUciPosition(tokens.data(), int(tokens.size())));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "info string the game is longer than 4096 plies: the position is the one before h0g2\n");
  EXPECT_EQ(GamePlies(), kMaxGamePlies);
  EXPECT_EQ(PositionFault(position), nullptr);
  EXPECT_EQ(position.side, kRed);
}

// "go perft" in a long game leaves the game whole: its length, and a repetition of a position
// from before the newest records the stack keeps. 352 plies fill the stack up to its trim, and
// their last position was last seen 144 plies before (at ply 208), past the 128 records kept.
TEST(UciNotation, PerftKeepsTheWholeGame) {
  BuildKeyTables();
  std::vector<std::string> words = {"fen", "3k5/9/9/3PP4/9/9/9/9/R8/5K3", "w", "moves"};
  const std::vector<std::string> cycle = LongCycle(2);
  words.insert(words.end(), cycle.begin(), cycle.begin() + 352);
  std::vector<char*> tokens;
  for (std::string& w : words) tokens.push_back(&w[0]);
  ASSERT_TRUE(SetUpUciPosition(tokens.data(), int(tokens.size())));
  ASSERT_TRUE(StackNeedsTrim(position));
  ASSERT_EQ(GamePlies(), 352);
  ASSERT_EQ(RepetitionFlags(1), kRepFound);
  testing::internal::CaptureStdout();
  PrintPerftDivide(2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\nNodes searched: "), std::string::npos);
  EXPECT_EQ(GamePlies(), 352);
  EXPECT_EQ(RepetitionFlags(1), kRepFound);
  EXPECT_EQ(PositionFault(position), nullptr);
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
  EXPECT_EQ(go.mate, 3);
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
      {-2000, kNoTime, 0, kNoTime, 0, kEmptyClockAbortMs},  // overdrawn: the first iteration's move
      {0, 500, 0, kNoTime, 0, kEmptyClockAbortMs},          // at zero: increments to come are not spent
      {kNoTime, kNoTime, 0, kNoTime, UINT32_MAX, UINT32_MAX},  // depth, nodes or stop end it
  };
  for (const Case& c : cases) {
    GoParams go{};
    go.timeLeftMs = c.left, go.incrementMs = c.increment, go.movesToGo = c.movesToGo, go.moveTimeMs = c.moveTime;
    const MoveTimes b = BudgetOfGo(go);
    EXPECT_EQ(b.softMs, c.limit) << c.left << " " << c.moveTime;
    EXPECT_EQ(b.hardMs, c.abort) << c.left << " " << c.moveTime;
  }
  // Full spends a time of the move's own but for the Move Overhead, its cut margin (25 ms
  // before the hard limit) taken out of it.
  const struct {
    int64_t left, moveTime;
    int overhead;
    uint32_t limit;
  } kFull[] = {
      {kNoTime, 10000, 30, 9995},  // cut at 9970
      {kNoTime, 10000, 0, 10000},  // cut at 9975: the margin stays
      {kNoTime, 10, 30, 5},        // next to nothing
      {300000, 1000, 30, 995},     // movetime caps the clock
  };
  searchStyle = kStyleFull;
  for (const auto& c : kFull) {
    moveOverheadMs = c.overhead;
    GoParams go{};
    go.timeLeftMs = c.left, go.incrementMs = kNoTime, go.movesToGo = 40, go.moveTimeMs = c.moveTime;
    const MoveTimes b = BudgetOfGo(go);
    EXPECT_EQ(b.softMs, c.limit) << c.moveTime << " " << c.overhead;
    EXPECT_EQ(b.hardMs, c.limit) << c.moveTime << " " << c.overhead;
  }
  moveOverheadMs = kMoveOverheadMs;
  searchStyle = kStyleClassic;
}

// The score in each protocol: centipawns, mates, and a game won or lost by the perpetual-check
// rule shown as the mate it is, the plies counted to the repetition (xboard's post line too).
TEST(UciScore, CentipawnsAndMates) {
  struct Case {
    int score;
    const char* uci;
    const char* ucci;
    int xboard;
  } cases[] = {
      {25, "cp 100", "100", 100},           {-3, "cp -12", "-12", -12},
      {9999, "mate 1", "9999", 100001},     {9997, "mate 2", "9997", 100002},
      {-9998, "mate -1", "-9998", -100001}, {-9996, "mate -2", "-9996", -100002},
      {9890, "mate 5", "9990", 100005},     {9899, "mate 1", "9999", 100001},  // won by rule
      {-9896, "mate -2", "-9996", -100002}, {-9898, "mate -1", "-9998", -100001},  // lost by rule
      {kDrawPenalty, "cp 80", "80", 80},     {9000, "cp 36000", "36000", 36000},  // no mate
  };
  for (const Case& c : cases) {
    char buf[32];
    FormatUciScore(buf, sizeof buf, c.score);
    EXPECT_STREQ(buf, c.uci) << c.score;
    FormatUcciScore(buf, sizeof buf, c.score);
    EXPECT_STREQ(buf, c.ucci) << c.score;
    EXPECT_EQ(PostScore(c.score), c.xboard) << c.score;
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
  // On a pipe the banner comes once the first line shows that the GUI speaks xboard.
  ASSERT_EQ(write(toEngine[1], "xboard\n", 7), 7);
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

// A UCI or UCCI GUI sees only its protocol's lines, however long it waits before it speaks; on a
// pipe an xboard GUI gets the banner with its first line, and a person at a terminal at once.
TEST(FrontEnd, BannerOnlyForXboard) {
  const EngineFolder folder;
  const std::string cd = "cd '" + folder.path() + "' && ";
  for (const char* first : {"uci", "ucci"}) {
    const CommandRun run = RunCommand(cd + "(sleep 1.5; printf '" + first + "\\nquit\\n') | '" QUORVEX_ENGINE "'");
    EXPECT_EQ(run.status, 0) << first;
    EXPECT_EQ(run.out.rfind("id name Quorvex", 0), 0u) << first << ": " << run.out;
  }
  const CommandRun xboard = RunCommand(cd + "(sleep 1.5; printf 'ping 1\\n') | '" QUORVEX_ENGINE "'");
  EXPECT_EQ(xboard.out, "tellics say     Quorvex 0.6_WB\ntellics say     by Veldor\npong 1\n");

  // Standard input a terminal: the banner comes before any line is typed.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int fromEngine[2];
  ASSERT_EQ(pipe(fromEngine), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);
    if (tty < 0 || chdir(folder.path().c_str()) != 0) _exit(99);
    dup2(tty, 0);
    dup2(fromEngine[1], 1);
    close(fromEngine[0]);
    execl(QUORVEX_ENGINE, QUORVEX_ENGINE, (char*)nullptr);
    _exit(98);
  }
  close(fromEngine[1]);
  pollfd p = {fromEngine[0], POLLIN, 0};
  std::string out;
  char buf[256];
  for (int waited = 0; out.find("by Veldor\n") == std::string::npos && waited < 100; waited++)
    if (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(fromEngine[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
  EXPECT_EQ(out, "tellics say     Quorvex 0.6_WB\ntellics say     by Veldor\n");
  ASSERT_EQ(write(master, "quit\n", 5), 5);
  int status;
  waitpid(pid, &status, 0);
  close(fromEngine[0]);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// How every UCI search ends: on an info line of its final depth, nodes, nps and time, whatever
// ended it; a fixed time is spent but for the Move Overhead; the lines carry hashfull, and the
// chances of the score with UCI_ShowWDL. The engine starts in the full style.
TEST(UciInfo, EverySearchEndsOnItsCounts) {
  EngineProcess engine;
  std::string line;
  std::vector<std::string> lines;
  engine.Send("uci");
  ASSERT_TRUE(engine.ReadUntil("uciok", line, 5));
  engine.Send("setoption name UCI_ShowWDL value true");
  engine.Send("position startpos moves h2e2 h9g7");
  const std::regex info("info depth (\\d+) seldepth \\d+ score cp -?\\d+ wdl (\\d+) (\\d+) (\\d+) nodes (\\d+) nps \\d+ "
                        "hashfull \\d+ time (\\d+) pv( [a-i]\\d[a-i]\\d)+");
  const auto lastLine = [&](const std::string& go, double seconds) {
    lines.clear();
    engine.Send(go);
    EXPECT_TRUE(engine.ReadUntil("bestmove", line, seconds, &lines)) << go;
    std::smatch m;
    for (size_t i = 0; i + 1 < lines.size(); i++)
      if (const std::string& l = lines[i]; l.rfind("info depth", 0) == 0 && l.find(" currmove ") == std::string::npos) {
        EXPECT_TRUE(std::regex_match(l, m, info)) << l;
        if (m.size() == 8) {
          EXPECT_EQ(atoi(m[2].str().c_str()) + atoi(m[3].str().c_str()) + atoi(m[4].str().c_str()), 1000) << l;
        }
      }
    EXPECT_FALSE(lines.empty()) << go;
    // The last line leaves out the score and the line when the move played is not that line's
    // first (a better move found in the unfinished iteration).
    const std::regex end("info depth \\d+ seldepth \\d+(?: score cp -?\\d+ wdl \\d+ \\d+ \\d+)? nodes (\\d+) nps \\d+ "
                         "hashfull \\d+ time (\\d+)(?: pv( [a-i]\\d[a-i]\\d)+)?");
    std::smatch last;
    const std::string back = lines.empty() ? "" : lines.back();
    EXPECT_TRUE(std::regex_match(back, last, end)) << back;
    return std::pair<long long, long long>(last.size() == 4 ? atoll(last[1].str().c_str()) : -1,
                                           last.size() == 4 ? atoll(last[2].str().c_str()) : -1);
  };
  // A node limit ends mid-iteration: the last line counts the nodes of the whole search.
  EXPECT_EQ(lastLine("go nodes 30000", 30).first, 30000);
  // So does stop; past the first second the root move searched is shown as it changes.
  engine.Send("go infinite");
  ASSERT_TRUE(engine.ReadUntil("info depth 5", line, 10));
  usleep(1300000);
  const auto stopped = lastLine("stop", 5);
  EXPECT_GT(stopped.first, 0);
  int shown = 0;
  for (const std::string& l : lines)
    if (l.find(" currmove ") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(l, std::regex("info depth \\d+ currmove [a-i]\\d[a-i]\\d currmovenumber \\d+"))) << l;
      shown++;
    }
  EXPECT_GT(shown, 0);
  // A second of the move's own, less the 30 ms of Move Overhead, is spent to the last few.
  const double start = EngineProcess::Now();
  const auto timed = lastLine("go movetime 1000", 10);
  const double took = EngineProcess::Now() - start;
  EXPECT_GE(timed.second, 1000 - kMoveOverheadMs - 15);
  EXPECT_GE(took, 0.95);
  EXPECT_LT(took, 1.5);
}

// UCI's "d" prints the board and a FEN that sets the same board up again; "eval" the net's
// score beside the hand-made terms.
TEST(UciInfo, BoardAndEvaluation) {
  const char* const kFens[] = {
      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
      "3k5/4a4/4ba3/9/2b6/9/9/4B4/4A4/3AK1B2 b",
      "4k4/9/9/9/9/9/9/9/9/3K5 w",
  };
  for (const char* fen : kFens) {
    EngineProcess engine;
    std::string line;
    engine.Send("uci");
    engine.Send(std::string("position fen ") + fen);
    engine.Send("d");
    ASSERT_TRUE(engine.ReadUntil("Fen: ", line, 5)) << fen;
    EXPECT_EQ(line, std::string("Fen: ") + fen + " - - 0 1");
    engine.Send("eval");
    ASSERT_TRUE(engine.ReadUntil("  hand-made evaluation", line, 5)) << fen;
    ASSERT_TRUE(engine.ReadUntil("  net ", line, 5)) << fen;
    EXPECT_TRUE(std::regex_match(line, std::regex(" +net +-?\\d+ .*"))) << line;
  }
}

// The answers a GUI waits for while the engine thinks come at once, in both protocols:
// isready, stop of an infinite search, stop and ponderhit of a ponder search, quit.
TEST(UciListens, AnswersWhileThinking) {
  for (const char* protocol : {"uci", "ucci"}) {
    SCOPED_TRACE(protocol);
    EngineProcess engine;
    const bool uci = protocol[3] == 0;
    std::string line;
    // Seconds until a line beginning with prefix comes after it is asked for.
    auto answer = [&](const std::string& command, const char* prefix) {
      const double start = EngineProcess::Now();
      if (!command.empty()) engine.Send(command);
      return engine.ReadUntil(prefix, line, 5) ? EngineProcess::Now() - start : 99.0;
    };
    engine.Send(protocol);
    ASSERT_TRUE(engine.ReadUntil(uci ? "uciok" : "ucciok", line, 5));
    engine.Send("position startpos moves h2e2");
    engine.Send("go infinite");
    ASSERT_TRUE(engine.ReadUntil("info depth 6", line, 10));
    EXPECT_LT(answer("isready", "readyok"), 0.2 * kSlowdown);
    // Thinking goes on without end until stopped.
    EXPECT_FALSE(engine.ReadUntil("bestmove", line, 0.3));
    EXPECT_LT(answer("stop", "bestmove"), 0.2 * kSlowdown);

    // Pondering: no move before ponderhit, then a timed search whose ponder time counts.
    engine.Send(uci ? "go ponder wtime 3000 btime 3000" : "go ponder time 3 opptime 3");
    EXPECT_FALSE(engine.ReadUntil("bestmove", line, 0.5));
    EXPECT_LT(answer("ponderhit", "bestmove"), 2.0);
    engine.Send(uci ? "go ponder wtime 60000 btime 60000" : "go ponder time 60 opptime 60");
    ASSERT_TRUE(engine.ReadUntil("info depth 5", line, 10));
    EXPECT_LT(answer("stop", "bestmove"), 0.2 * kSlowdown);

    // Quit in the middle of a search: the move, then the end (UCCI says bye).
    engine.Send("go infinite");
    ASSERT_TRUE(engine.ReadUntil("info depth 5", line, 10));
    EXPECT_LT(answer("quit", "bestmove"), 0.2 * kSlowdown);
    if (!uci) {
      EXPECT_LT(answer("", "bye"), 0.2 * kSlowdown);
    }
    EXPECT_EQ(engine.Wait(5), 0);
  }
}

// A search with an end of its own keeps listening behind a line that waits for it: "stop",
// "isready", "quit" and the end of input act whatever waits before them, a full queue's worth
// too, in both protocols and on 1 and 8 threads (the full style's helpers). A stop after a
// waiting "position" stops the search, then the position runs; a stop after a waiting "go" is
// that search's. Bounds are generous: the sanitizer builds run this too.
TEST(UciListens, BehindAWaitingCommand) {
  std::string floodOfPositions;
  for (int i = 0; i < 100; i++) floodOfPositions += "position startpos\n";
  for (const char* protocol : {"uci", "ucci"}) {
    for (const int threads : {1, 8}) {
      SCOPED_TRACE(std::string(protocol) + " on " + std::to_string(threads) + " threads");
      const bool uci = protocol[3] == 0;
      const std::string setStyle = uci ? "setoption name Style value Full" : "setoption style Full";
      const std::string setThreads = uci ? "setoption name Threads value " : "setoption threads ";
      const std::string ponderHit = uci ? "go ponder wtime 600000 btime 600000" : "go ponder time 600";
      std::string line;
      std::vector<std::string> skipped;
      auto start = [&](EngineProcess& engine) {
        engine.Send(protocol);
        engine.Send(setStyle);
        engine.Send(setThreads + std::to_string(threads));
        engine.Send("isready");
        ASSERT_TRUE(engine.ReadUntil("readyok", line, 10));
      };
      // Seconds until a line beginning with prefix comes after text is sent (99: never).
      auto answer = [&](EngineProcess& engine, const std::string& text, const char* prefix) {
        const double sent = EngineProcess::Now();
        if (!text.empty()) engine.Send(text);
        skipped.clear();
        return engine.ReadUntil(prefix, line, 10, &skipped) ? EngineProcess::Now() - sent : 99.0;
      };
      EngineProcess engine;
      ASSERT_NO_FATAL_FAILURE(start(engine));
      // Behind a waiting position the stop ends the search with a red move; then the position
      // (black to move) runs, and the next search answers for black.
      engine.Send("position startpos");
      EXPECT_LT(answer(engine, "go depth 60\nposition startpos moves h2e2\nstop", "bestmove"), 2.0);
      EXPECT_TRUE(std::regex_match(line, std::regex("bestmove [a-i][0-4][a-i]\\d.*"))) << line;
      EXPECT_LT(answer(engine, "go depth 1", "bestmove"), 2.0);
      EXPECT_TRUE(std::regex_match(line, std::regex("bestmove [a-i][5-9][a-i]\\d.*"))) << line;
      // isready behind a waiting line is answered while the search goes on; a stop behind a
      // full queue of waiting lines still stops it.
      engine.Send("position startpos");
      EXPECT_LT(answer(engine, "go depth 60\nucinewgame\nisready", "readyok"), 2.0);
      for (const std::string& s : skipped) EXPECT_NE(s.rfind("bestmove", 0), 0u) << s;
      EXPECT_FALSE(engine.ReadUntil("bestmove", line, 0.3)) << line;
      EXPECT_LT(answer(engine, floodOfPositions + "stop\nisready", "bestmove"), 2.0);
      EXPECT_LT(answer(engine, "", "readyok"), 2.0);
      // A ponder search turned timed by ponderhit listens the same.
      EXPECT_LT(answer(engine, ponderHit + "\nponderhit\nposition startpos\nstop", "bestmove"), 2.0);
      // The stop after a waiting go is that go's: the first search ends by itself.
      EXPECT_LT(answer(engine, "go depth 3\ngo infinite\nstop", "bestmove"), 5.0);
      EXPECT_LT(answer(engine, "", "bestmove"), 5.0);
      // quit behind a waiting line: the move, then the end.
      engine.Send("isready");
      ASSERT_TRUE(engine.ReadUntil("readyok", line, 10));
      EXPECT_LT(answer(engine, "go depth 60\nposition startpos\nquit", "bestmove"), 2.0);
      if (!uci) {
        EXPECT_LT(answer(engine, "", "bye"), 2.0);
      }
      EXPECT_EQ(engine.Wait(10), 0);

      // The end of input behind a waiting line: the move, then the end.
      EngineProcess ended;
      ASSERT_NO_FATAL_FAILURE(start(ended));
      ended.Send("go depth 60\nposition startpos\nisready");
      ASSERT_TRUE(ended.ReadUntil("readyok", line, 10));
      ended.CloseInput();
      EXPECT_LT(answer(ended, "", "bestmove"), 2.0);
      EXPECT_EQ(ended.Wait(10), 0);
    }
  }
}

// go perft listens as a search does: isready is answered at once, stop ends it without a
// total (the moves finished keep their counts), and a count left alone still ends with its total.
TEST(UciListens, PerftAnswersAndStops) {
  for (const char* protocol : {"uci", "ucci"}) {
    SCOPED_TRACE(protocol);
    EngineProcess engine;
    std::string line;
    std::vector<std::string> skipped;
    engine.Send(protocol);
    ASSERT_TRUE(engine.ReadUntil(protocol[3] ? "ucciok" : "uciok", line, 5));
    engine.Send("position startpos");
    engine.Send("go perft 6");
    usleep(300000);
    double start = EngineProcess::Now();
    engine.Send("isready");
    ASSERT_TRUE(engine.ReadUntil("readyok", line, 5));
    EXPECT_LT(EngineProcess::Now() - start, 1.0);
    start = EngineProcess::Now();
    engine.Send("stop");
    ASSERT_TRUE(engine.ReadUntil("info string perft stopped: ", line, 5, &skipped));
    EXPECT_LT(EngineProcess::Now() - start, 1.0);
    for (const std::string& s : skipped) EXPECT_EQ(s.find("Nodes searched"), std::string::npos) << s;
    engine.Send("go perft 3");
    ASSERT_TRUE(engine.ReadUntil("Nodes searched: ", line, 5));
    EXPECT_EQ(line, "Nodes searched: 79666");
    engine.Send("go perft 6");
    usleep(100000);
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(5), 0);
  }
}

// Times from the clock: a move within its budget; movetime is kept; the end of input ends an
// infinite search with its move.
TEST(UciListens, ClockAndEndOfInput) {
  EngineProcess engine;
  std::string line;
  engine.Send("uci");
  ASSERT_TRUE(engine.ReadUntil("uciok", line, 5));
  engine.Send("position startpos moves h2e2");
  double start = EngineProcess::Now();
  engine.Send("go wtime 2000 btime 2000");
  // Black's budget is 2000 / 94 = 21 ms; the search is cut at a second at most.
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5));
  EXPECT_LT(EngineProcess::Now() - start, 1.2);
  start = EngineProcess::Now();
  engine.Send("go movetime 300");
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5));
  EXPECT_GT(EngineProcess::Now() - start, 0.25);
  EXPECT_LT(EngineProcess::Now() - start, 0.6);
  engine.Send("go infinite");
  ASSERT_TRUE(engine.ReadUntil("info depth 4", line, 10));
  start = EngineProcess::Now();
  engine.CloseInput();
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5));
  EXPECT_LT(EngineProcess::Now() - start, 0.2 * kSlowdown);
  EXPECT_EQ(engine.Wait(5), 0);
}

// The full style moves in time on a tiny clock, through xboard and UCI alike: two seconds for
// the rest of the game, then a quarter of a second, half a second; a movetime is used nearly up.
TEST(Protocol, FullStyleMovesInTimeOnATinyClock) {
  std::string line;
  for (const int centiseconds : {200, 25}) {
    EngineProcess engine;
    engine.Send("xboard");
    engine.Send("option Style=Full");
    engine.Send("new");
    engine.Send("level 0 0:02 0");
    engine.Send("time " + std::to_string(centiseconds));
    const double start = EngineProcess::Now();
    engine.Send("h2e2");
    ASSERT_TRUE(engine.ReadUntil("move ", line, 5)) << centiseconds;
    EXPECT_LT(EngineProcess::Now() - start, centiseconds / 100.0) << centiseconds;
  }
  EngineProcess engine;
  engine.Send("uci");
  engine.Send("setoption name Style value Full");
  ASSERT_TRUE(engine.ReadUntil("uciok", line, 5));
  engine.Send("position startpos moves h2e2");
  double start = EngineProcess::Now();
  engine.Send("go wtime 500 btime 500");
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5));
  EXPECT_LT(EngineProcess::Now() - start, 0.5);
  start = EngineProcess::Now();
  engine.Send("go movetime 500");
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5));
  EXPECT_GT(EngineProcess::Now() - start, 0.35);
  EXPECT_LT(EngineProcess::Now() - start, 0.7);
}

// The full style counts the time it pondered against the move: after pondering past its share
// of a minute's clock a ponder hit plays at once; a short ponder leaves it its time (xboard's
// pondering goes through the same hit).
TEST(Protocol, FullStylePonderTimeCountsAgainstTheMove) {
  for (const char* protocol : {"uci", "ucci"}) {
    SCOPED_TRACE(protocol);
    const bool uci = protocol[3] == 0;
    EngineProcess engine;
    std::string line;
    engine.Send(protocol);
    engine.Send(uci ? "setoption name Style value Full" : "setoption style Full");
    ASSERT_TRUE(engine.ReadUntil(uci ? "uciok" : "ucciok", line, 5));
    engine.Send("position startpos moves h2e2 h9g7");
    engine.Send(uci ? "go ponder wtime 60000 btime 60000" : "go ponder time 60 opptime 60");
    usleep(3000000);
    const double hit = EngineProcess::Now();
    engine.Send("ponderhit");
    ASSERT_TRUE(engine.ReadUntil("bestmove ", line, 10));
    EXPECT_LT(EngineProcess::Now() - hit, 0.3 * kSlowdown);
  }
}

// Every searched move of the full style names a reply to ponder on in UCI, and xboard's "hint"
// names one after every engine move, a book move included, in both styles.
TEST(Protocol, PonderMoveAndHintAfterEveryMove) {
  std::string line;
  {
    EngineProcess engine;
    engine.Send("uci");
    engine.Send("setoption name Style value Full");
    engine.Send("setoption name OwnBook value false");
    ASSERT_TRUE(engine.ReadUntil("uciok", line, 5));
    for (const char* moves : {"h2e2", "h2e2 h9g7", "h2e2 h9g7 h0g2 i9h9"})
      for (int depth = 1; depth <= 9; depth++) {
        engine.Send(std::string("position startpos moves ") + moves);
        engine.Send("go depth " + std::to_string(depth));
        // A guard against a hang, not a bound on speed: sanitizer builds search several times
        // slower, and the tests run side by side.
        ASSERT_TRUE(engine.ReadUntil("bestmove ", line, 60));
        EXPECT_NE(line.find(" ponder "), std::string::npos) << moves << " depth " << depth << ": " << line;
      }
  }
  for (const char* style : {"Classic", "Full"}) {
    SCOPED_TRACE(style);
    EngineProcess engine(QUORVEX_ENGINE_FOLDER);
    engine.Send("xboard");
    engine.Send(std::string("option Style=") + style);
    engine.Send("new");
    engine.Send("st 1");
    engine.Send("sd 4");
    BoardState pos;
    SetUpFen(kStartFen, pos);
    // The engine plays red: its first moves come from the book, then from its search.
    engine.Send("go");
    for (int move = 0; move < 8; move++) {
      ASSERT_TRUE(engine.ReadUntil("move ", line, 10));
      Play({line.c_str() + 5}, pos);
      engine.Send("hint");
      ASSERT_TRUE(engine.ReadUntil("Hint: ", line, 5)) << "after move " << move;
      ASSERT_TRUE(IsLegal(pos, M(line.c_str() + 6))) << line;
      Play({line.c_str() + 6}, pos);
      engine.Send(line.substr(6));
      if (move == 3) engine.Send("option Use book=0");
    }
  }
}

// "hint" answers without a move of the engine's before it: the book's most played move, else (the
// book off or out of it) a short search's best, in both styles; nothing only without a legal move.
TEST(Protocol, HintWithoutAnEngineMove) {
  std::string line;
  for (const char* style : {"Classic", "Full"}) {
    SCOPED_TRACE(style);
    EngineProcess engine(QUORVEX_ENGINE_FOLDER);
    engine.Send("xboard");
    engine.Send(std::string("option Style=") + style);
    engine.Send("new");
    engine.Send("bk");
    std::vector<std::string> book;
    ASSERT_TRUE(engine.ReadUntil(" ", line, 5));  // the book's first line
    int best = 0;
    while (!line.empty()) {
      int share = 0;
      char move[8];
      ASSERT_EQ(sscanf(line.c_str(), " %4s %d%%", move, &share), 2) << line;
      if (share > best) best = share, book.clear();
      if (share == best) book.push_back(move);
      ASSERT_TRUE(engine.ReadLine(line, 5));
    }
    engine.Send("hint");
    ASSERT_TRUE(engine.ReadUntil("Hint: ", line, 5));
    EXPECT_NE(std::find(book.begin(), book.end(), line.substr(6)), book.end()) << line;
    // Out of the book, then with the book off: a search's move for the side to move.
    BoardState pos;
    for (const char* set : {"setboard 3k5/9/9/9/9/9/9/9/4R4/4K4 b", "option Use book=0\nnew"}) {
      engine.Send(set);
      engine.Send("hint");
      ASSERT_TRUE(engine.ReadUntil("Hint: ", line, 5)) << set;
      SetUpFen(set[0] == 's' ? set + 9 : kStartFen, pos);
      EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 6))) << set << ": " << line;
    }
    // No legal move (stalemated): nothing to hint.
    engine.Send("setboard 4rk3/9/9/9/9/9/9/9/8r/3K5 w");
    engine.Send("hint");
    engine.Send("ping 1");
    std::vector<std::string> skipped;
    ASSERT_TRUE(engine.ReadUntil("pong 1", line, 5, &skipped));
    for (const std::string& s : skipped) EXPECT_NE(s.rfind("Hint", 0), 0u) << s;
  }
}

// A table larger than the machine's memory is refused and said, the table left as it was (on a
// machine with less than the 64 GB the largest table takes).
TEST(Options, HashBeyondTheMachineIsRefused) {
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  if (memory >= 65536.0 * 1048576.0) GTEST_SKIP() << "the machine holds the largest table";
  const CommandRun uci = RunCommand("printf 'uci\nsetoption name Hash value 65536\nuci\n' | '" QUORVEX_ENGINE "'");
  EXPECT_NE(uci.out.find("\ninfo string no table of 65536 MB: the machine has not the memory; the table is unchanged\n"),
            std::string::npos) << uci.out;
  // Both lists show the table as it was.
  const std::string listed = "option name Hash type spin default 16 min 1 max 65536\n";
  const size_t first = uci.out.find(listed);
  EXPECT_NE(first, std::string::npos) << uci.out;
  EXPECT_NE(uci.out.find(listed, first + 1), std::string::npos) << uci.out;
  const CommandRun xboard = RunCommand("printf 'xboard\nmemory 65536\nmemory 64\n' | '" QUORVEX_ENGINE "'");
  EXPECT_NE(xboard.out.find("\nError (not enough memory, the table stays 16 MB): memory 65536\n"), std::string::npos)
      << xboard.out;
  EXPECT_EQ(xboard.out.find("memory 64\n"), std::string::npos) << xboard.out;
}

// The manual page names every option each protocol lists, so that it cannot fall behind the
// option table again.
TEST(Protocol, ManualPageNamesEveryOption) {
  std::string page = ReadFile(QUORVEX_SOURCE_DIR "/packaging/quorvex.6.in");
  ASSERT_FALSE(page.empty());
  // The text as it reads: fonts, escapes and macros out, lines joined.
  page = std::regex_replace(page, std::regex("\\\\f[BIRP]"), "");
  page = std::regex_replace(page, std::regex("\\\\-"), "-");
  page = std::regex_replace(page, std::regex("(^|\n)\\.[A-Z]+ ?"), "$1");
  page = std::regex_replace(page, std::regex("[\n\"]"), " ");
  const struct {
    const char* input;
    const char* pattern;  // the option's name is its first group
  } kLists[] = {
      {"xboard\nprotover 2\n", "feature option=\"(.+) -[a-z]+.*"},
      {"uci\n", "option name (.+) type .*"},
      {"ucci\n", "option ([^ ]+) type .*"},
  };
  for (const auto& list : kLists) {
    const CommandRun run = RunCommand("printf '" + std::string(list.input) + "' | '" QUORVEX_ENGINE "'");
    int names = 0;
    for (const std::string& l : SplitLines(run.out)) {
      std::smatch m;
      if (!std::regex_match(l, m, std::regex(list.pattern))) continue;
      names++;
      EXPECT_NE(page.find(" " + m[1].str()), std::string::npos) << "the manual page does not name " << m[1] << " ("
                                                                 << list.input << ")";
    }
    EXPECT_GT(names, 10) << list.input;
  }
}

// --help and --version answer and exit; --style chooses the style the engine starts in, which
// its option lists show as the value in force; any other argument is refused on standard error
// with status 2, before the engine starts.
TEST(Protocol, CommandLineArguments) {
  struct Case {
    const char* args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // a part of standard error
  } cases[] = {
      {"--help", 0, "usage: quorvex [--style classic|full] [bench [DEPTH]] | --help | --version\n", ""},
      {"bench 1", 0, "depth  1 nodes", ""},
      {"bench 0", 2, "", "bench depth 0: 1 to 64"},
      {"bench 2 3", 2, "", "unknown argument '3'"},
      {"--version", 0, "Quorvex 0.6\n", ""},
      {"-v", 2, "", "quorvex: unknown argument '-v'"},
      {"xboard", 2, "", "unknown argument 'xboard'"},
      {"--help --version", 2, "", "too many arguments"},
      {"--style full --help", 2, "", "too many arguments"},
      {"--style", 2, "", "--style wants classic or full"},
      {"--style quick", 2, "", "no style 'quick'"},
      {"--style=", 2, "", "no style ''"},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunCommand("'" QUORVEX_ENGINE "' " + std::string(c.args) + " </dev/null");
    const std::string &out = run.out, &err = run.err;
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(0u, out.rfind(c.out, 0)) << c.args << ": " << out;
    if (!*c.out) {
      EXPECT_EQ("", out) << c.args;
    }
    EXPECT_NE(std::string::npos, err.find(c.err)) << c.args << ": " << err;
    if (!*c.err) {
      EXPECT_EQ("", err) << c.args;
    }
  }
}

TEST(Protocol, StyleFromTheCommandLine) {
  struct Case {
    const char* args;
    const char* input;
    const char* listed;  // the line that shows the style in force
  } cases[] = {
      {"", "xboard\nprotover 2\n", "feature option=\"Style -combo *Classic /// Full\""},
      {"--style full", "xboard\nprotover 2\n", "feature option=\"Style -combo Classic /// *Full\""},
      {"--style=Full", "uci\n", "option name Style type combo default Full var Classic var Full"},
      {"--style full --style classic", "ucci\n", "option style type combo default Classic var Classic var Full"},
      // The full style's name tells the two apart in a GUI's lists and game records.
      {"--style full", "xboard\nprotover 2\n", "feature setboard=1 myname=\"Quorvex 0.6 Full\""},
      {"--style full", "uci\n", "id name Quorvex 0.6 Full"},
  };
  for (const Case& c : cases) {
    const CommandRun run =
        RunCommand("printf '" + std::string(c.input) + "' | '" QUORVEX_ENGINE "' " + c.args + " 2>&1");
    EXPECT_EQ(run.status, 0) << c.args;
    EXPECT_NE(("\n" + run.out).find(std::string("\n") + c.listed + "\n"), std::string::npos) << c.args << ": " << run.out;
  }
}

// The line reader hands out lines without their line feed, the rest of an overlong line
// dropped; it never blocks while polling, and once its queue is full it leaves the rest in the
// pipe, losing nothing.
TEST(Input, LinesFromAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  SetInputDescriptor(fds[0]);
  EXPECT_FALSE(PollInput());  // an empty pipe: no wait, no line
  const std::string text = "ping 1\nping" ;
  ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
  EXPECT_TRUE(PollInput());
  EXPECT_EQ(QueuedLines(), 1);
  EXPECT_STREQ(QueuedLine(0), "ping 1");
  const std::string rest = " 2\n" + std::string(300, 'x') + "\nlast";
  ASSERT_EQ(write(fds[1], rest.data(), rest.size()), ssize_t(rest.size()));
  close(fds[1]);
  char line[kInputLineSize];
  std::vector<std::string> got;
  while (ReadInputLine(line)) got.push_back(line);
  const std::vector<std::string> want = {"ping 1", "ping 2", std::string(255, 'x'), "last"};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(InputEnded());
  close(fds[0]);
  SetInputDescriptor(0);
}

TEST(Input, FullQueueLeavesTheRestInThePipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  SetInputDescriptor(fds[0]);
  std::string text;
  for (int i = 0; i < 300; i++) text += "line " + std::to_string(i) + std::string(20, '.') + "\n";
  ASSERT_GT(text.size(), 4096u * 2);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
  EXPECT_TRUE(PollInput());
  EXPECT_EQ(QueuedLines(), kInputQueueLines);
  int unread = 0;
  ASSERT_EQ(ioctl(fds[0], FIONREAD, &unread), 0);
  EXPECT_GT(unread, 0);
  // A line taken from the middle of the queue makes room for the next one.
  EXPECT_EQ(std::string(QueuedLine(10)).substr(0, 8), "line 10.");
  DropQueuedLine(10);
  EXPECT_EQ(QueuedLines(), kInputQueueLines);
  EXPECT_EQ(std::string(QueuedLine(10)).substr(0, 8), "line 11.");
  close(fds[1]);
  char line[kInputLineSize];
  int count = 0;
  for (int expect = 0; ReadInputLine(line); expect++, count++) {
    if (expect == 10) expect++;
    ASSERT_EQ(std::string(line), "line " + std::to_string(expect) + std::string(20, '.'));
  }
  EXPECT_EQ(count, 299);
  close(fds[0]);
  SetInputDescriptor(0);
}

// The engine answering while it thinks, through pipes with timestamps. Bounds on answer times are
// generous for a loaded machine; the search itself polls every few milliseconds.
class Listening : public testing::Test {
 protected:
  EngineProcess engine;
  std::string line;
  std::vector<std::string> skipped;

  // Starts a long think as black after h2e2 (30 seconds a move).
  void StartLongThink() {
    engine.Send("st 30");
    engine.Send("new");
    engine.Send("h2e2");
    ASSERT_TRUE(engine.ReadUntil("you entered", line, 10));
    usleep(300000);
  }
  // Sends "?" to the long think and expects a legal reply to h2e2 at once, made on pos.
  void ExpectMoveNow(BoardState& pos) {
    const double sent = EngineProcess::Now();
    engine.Send("?");
    ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
    EXPECT_LT(EngineProcess::Now() - sent, 0.2 * kSlowdown);
    SetUpFen(kStartFen, pos);
    Play({"h2e2"}, pos);
    EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
  }
  // Four numbers, in the full style the selective depth, the speed and the tablebase hits up to
  // a tab, then the line.
  static bool IsPostLine(const std::string& text) {
    return std::regex_match(text, std::regex(" ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ ([0-9]+ [0-9]+ 0\t)?[a-i][0-9][a-i][0-9].*"));
  }
  // The moves of a post line after its numbers.
  static std::vector<Move> PostLineMoves(const std::string& text) {
    const size_t tab = text.find('\t');
    std::istringstream in(tab == std::string::npos ? text : text.substr(tab + 1));
    std::string field;
    for (int i = 0; tab == std::string::npos && i < 4; i++) in >> field;
    std::vector<Move> moves;
    while (in >> field) moves.push_back(M(field.c_str()));
    return moves;
  }
};

TEST_F(Listening, MoveNowPlaysALegalMoveAtOnce) {
  StartLongThink();
  BoardState pos;
  ASSERT_NO_FATAL_FAILURE(ExpectMoveNow(pos));
  // Idle, "?" is nothing.
  engine.Send("?");
  engine.Send("ping 1");
  ASSERT_TRUE(engine.ReadLine(line, 5));
  EXPECT_EQ(line, "pong 1");
}

// The full style answers "?" as fast and keeps to its time as the classic one does.
TEST_F(Listening, FullStyleMovesAtOnceAndInTime) {
  engine.Send("option Style=Full");
  StartLongThink();
  BoardState pos;
  ASSERT_NO_FATAL_FAILURE(ExpectMoveNow(pos));
  Play({line.c_str() + 5}, pos);
  // A second a move: the reply to h0g2 comes within it (and a loaded machine's slack).
  engine.Send("st 1");
  const double sent = EngineProcess::Now();
  engine.Send("h0g2");
  ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
  EXPECT_LT(EngineProcess::Now() - sent, 2.0);
  Play({"h0g2"}, pos);
  EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
}

TEST_F(Listening, QuitEndsTheThinkingAtOnce) {
  StartLongThink();
  const double sent = EngineProcess::Now();
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(5), 0);
  EXPECT_LT(EngineProcess::Now() - sent, 0.2 * kSlowdown);
  while (engine.ReadLine(line, 1)) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
}

// The end of input while the engine thinks on its move ends the search and the engine at once,
// without a move, as "quit" does, in both styles (the move would take 30 seconds), also behind
// a line that waits for the move (which then runs).
TEST_F(Listening, EndOfInputEndsTheThinkingAtOnce) {
  for (const char* style : {"Classic", "Full"}) {
    for (const bool pingWaits : {false, true}) {
      SCOPED_TRACE(std::string(style) + (pingWaits ? " behind a ping" : ""));
      EngineProcess process;
      process.Send(std::string("option Style=") + style);
      process.Send("st 30");
      process.Send("new");
      process.Send("h2e2");
      ASSERT_TRUE(process.ReadUntil("you entered", line, 10));
      usleep(300000);
      if (pingWaits) process.Send("ping 1");
      const double closed = EngineProcess::Now();
      process.CloseInput();
      EXPECT_EQ(process.Wait(5), 0);
      EXPECT_LT(EngineProcess::Now() - closed, 0.5 * kSlowdown);
      std::vector<std::string> rest;
      while (process.ReadLine(line, 1)) rest.push_back(line);
      for (const std::string& s : rest) EXPECT_NE(s.rfind("move ", 0), 0u) << s;
      EXPECT_EQ(rest, pingWaits ? std::vector<std::string>{"pong 1"} : std::vector<std::string>{});
    }
  }
}

// Commands that change the game stop the thinking without a move and then run; a ping sent
// before them is answered first, as it came first.
TEST_F(Listening, StoppingCommandsGiveNoMove) {
  for (const char* command : {"force", "new", "undo", "remove", "white", "result 1-0 {adjudication}",
                              "setboard 3k5/9/9/9/9/9/9/9/9/4K4 w"}) {
    StartLongThink();
    engine.Send("ping 1");
    engine.Send(command);
    engine.Send("ping 2");
    ASSERT_TRUE(engine.ReadUntil("pong 2", line, 5, &skipped)) << command;
    for (const std::string& s : skipped) EXPECT_NE(s.rfind("move ", 0), 0u) << command << ": " << s;
    ASSERT_FALSE(skipped.empty());
    EXPECT_EQ(skipped[0], "pong 1") << command;
    skipped.clear();
    engine.Send("force");
  }
  // After "force" nothing comes at all.
  EXPECT_FALSE(engine.ReadLine(line, 0.5)) << line;
}

// While the engine thinks on its move a ping waits for the move; "?" is acted on even behind it.
TEST_F(Listening, PingWhileThinkingComesAfterTheMove) {
  StartLongThink();
  engine.Send("ping 7");
  engine.Send("?");
  ASSERT_TRUE(engine.ReadLine(line, 5));
  EXPECT_EQ(line.rfind("move ", 0), 0u) << line;
  ASSERT_TRUE(engine.ReadLine(line, 5));
  EXPECT_EQ(line, "pong 7");
}

// A "?" behind a line that restarts the thinking (here an exclude, whose turn's waiting lines
// then run) is for the restarted search: it plays at once, a move left in.
TEST_F(Listening, MoveNowBehindARestart) {
  StartLongThink();
  const double sent = EngineProcess::Now();
  engine.Send("exclude h7e7\nping 1\n?");
  ASSERT_TRUE(engine.ReadUntil("pong 1", line, 5));
  ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
  EXPECT_LT(EngineProcess::Now() - sent, 2.0);
  EXPECT_NE(line, "move h7e7");
}

// "?" is acted on at once however many lines wait before it in one write, a full queue's worth
// and more; the pings then come after the move, in order.
TEST_F(Listening, MoveNowBehindAFullQueue) {
  for (int pings : {63, 64, 65, 300}) {
    StartLongThink();
    std::string flood;
    for (int i = 1; i <= pings; i++) flood += "ping " + std::to_string(i) + "\n";
    const double sent = EngineProcess::Now();
    engine.Send(flood + "?");
    ASSERT_TRUE(engine.ReadLine(line, 5)) << pings;
    EXPECT_EQ(line.rfind("move ", 0), 0u) << pings << ": " << line;
    EXPECT_LT(EngineProcess::Now() - sent, 0.5 * kSlowdown) << pings;
    for (int i = 1; i <= pings; i++) {
      ASSERT_TRUE(engine.ReadLine(line, 5)) << pings;
      ASSERT_EQ(line, "pong " + std::to_string(i)) << pings;
    }
    engine.Send("force");
  }
}

// analyze ... exit: thinking lines, answers at once to ping and ".", no move; a move restarts
// the analysis on the new position, whose first line is a line for black.
TEST_F(Listening, AnalysisPrintsLinesAndNoMove) {
  engine.Send("force");
  engine.Send("analyze");
  ASSERT_TRUE(engine.ReadUntil(" 1 ", line, 5, &skipped));
  EXPECT_TRUE(IsPostLine(line)) << line;
  usleep(500000);
  double sent = EngineProcess::Now();
  engine.Send("ping 3");
  ASSERT_TRUE(engine.ReadUntil("pong 3", line, 5));
  EXPECT_LT(EngineProcess::Now() - sent, 0.2 * kSlowdown);
  engine.Send(".");
  ASSERT_TRUE(engine.ReadUntil("stat01: ", line, 5));
  EXPECT_TRUE(std::regex_match(line, std::regex("stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 44( [a-i][0-9][a-i][0-9])?"))) << line;

  engine.Send("h2e2");
  ASSERT_TRUE(engine.ReadUntil("you entered a7aa", line, 5));
  ASSERT_TRUE(engine.ReadLine(line, 5));
  ASSERT_TRUE(IsPostLine(line)) << line;
  EXPECT_EQ(line.substr(0, 3), " 1 ");
  BoardState pos;
  SetUpFen(kStartFen, pos);
  Play({"h2e2"}, pos);
  for (Move mv : PostLineMoves(line)) ASSERT_TRUE(IsLegal(pos, mv) && PlayMove(pos, mv)) << line;

  engine.Send("undo");
  engine.Send("exit");
  engine.Send("ping 4");
  skipped.clear();
  ASSERT_TRUE(engine.ReadUntil("pong 4", line, 5, &skipped));
  for (const std::string& s : skipped) EXPECT_TRUE(IsPostLine(s)) << s;
  EXPECT_FALSE(engine.ReadLine(line, 0.5)) << line;
  // Back in force mode on the start position: red's move is taken, nothing thought.
  engine.Send("h2e2");
  ASSERT_TRUE(engine.ReadLine(line, 5));
  EXPECT_EQ(line, "you entered a7aa");
  EXPECT_FALSE(engine.ReadLine(line, 0.5)) << line;
}

// A "." that comes in one write with a line that restarts the analysis is answered by the new
// analysis, whatever the line.
TEST_F(Listening, StatusAfterALineThatRestartsTheAnalysis) {
  engine.Send("force");
  engine.Send("analyze");
  ASSERT_TRUE(engine.ReadUntil(" 1 ", line, 5));
  for (const char* restart : {"h2e2", "undo", "new", "exclude h2e2", "cores 1", "option MultiPV=2", "option MultiPV=1"}) {
    engine.Send(std::string(restart) + "\n.\nping 1");
    skipped.clear();
    ASSERT_TRUE(engine.ReadUntil("pong 1", line, 5, &skipped)) << restart;
    int status = 0;
    for (const std::string& s : skipped) status += s.rfind("stat01: ", 0) == 0;
    EXPECT_EQ(status, 1) << restart;
  }
  engine.Send("exit");
}

// exclude and include in analysis, in both styles with three lines a depth: no line shown starts
// with a move left out, "." counts the moves searched, a change starts the analysis again, a bad
// move changes nothing, "exclude all" waits (the analysis goes on) until a move comes back, and
// every new position has all its moves, the same position reached again too.
TEST_F(Listening, ExcludeAndIncludeInAnalysis) {
  BoardState start, black, red;
  SetUpFen(kStartFen, start);
  black = start;
  Play({"h2e2"}, black);
  red = black;
  Play({"h9g7"}, red);
  const int all = int(LegalMoves(start).size());
  const int blackAll = int(LegalMoves(black).size()), redAll = int(LegalMoves(red).size());
  struct Step {
    const char* send;    // lines sent together
    const char* answer;  // the line that comes first, if any
    bool restarts;       // the analysis starts again (from depth 1)
    int moves;           // the root moves searched, as "." counts them
    std::string banned;  // first moves no line shows from then on (blank-separated)
    const char* only;    // the one first move every line shows, if any
  } steps[] = {
      {"exclude h2e2\nexclude b2e2\nexclude h0g2\nanalyze", nullptr, true, all - 3, "h2e2 b2e2 h0g2", nullptr},
      {"exclude h2e2", nullptr, false, all - 3, "h2e2 b2e2 h0g2", nullptr},
      {"exclude z9z9", "Error (bad move): exclude z9z9", false, all - 3, "h2e2 b2e2 h0g2", nullptr},
      {"include a0a4", "Error (illegal move): include a0a4", false, all - 3, "h2e2 b2e2 h0g2", nullptr},
      {"include all", nullptr, true, all, "", nullptr},
      {"exclude all", nullptr, false, all, "", nullptr},
      {"include h2e2", nullptr, true, 1, "", "h2e2"},
      // b0c2 is legal again after h2e2 h9g7 and after remove: a set that outlived its
      // position would still leave it out.
      {"include all\nexclude b0c2", nullptr, true, all - 1, "b0c2", nullptr},
      {"h2e2", "you entered a7aa", true, blackAll, "", nullptr},
      {"h9g7", "you entered 593a", true, redAll, "", nullptr},
      {"exclude b0c2", nullptr, true, redAll - 1, "b0c2", nullptr},
      {"remove", nullptr, true, all, "", nullptr},
      {"exclude all\ninclude b0c2", nullptr, true, 1, "", "b0c2"},
      {"new", nullptr, true, all, "", nullptr},
      {"exclude all\ninclude c3c4", nullptr, true, 1, "", "c3c4"},
      {"setboard rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w 0 1", nullptr, true, all, "", nullptr},
  };
  for (const char* style : {"Classic", "Full"}) {
    EngineProcess process;
    process.Send(std::string("option Style=") + style);
    process.Send("option MultiPV=3");
    process.Send("force");
    const Step* rules = &steps[0];
    // Every line read keeps to the rules in force when it was shown; returns its depth.
    auto check = [&](const std::string& text) {
      if (!IsPostLine(text)) return -1;
      const std::string first = MoveToText(PostLineMoves(text)[0]);
      EXPECT_EQ((" " + rules->banned + " ").find(" " + first + " "), std::string::npos) << style << ": " << text;
      if (rules->only) {
        EXPECT_EQ(first, rules->only) << style << ": " << text;
      }
      return atoi(text.c_str());
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(style) + ": " + step.send);
      process.Send(step.send);
      if (step.answer) {
        do ASSERT_TRUE(process.ReadLine(line, 10));
        while (check(line) >= 0);
        EXPECT_EQ(line, step.answer);
      }
      if (step.restarts) {
        // The search before it may still show a line or two.
        do ASSERT_TRUE(process.ReadLine(line, 10));
        while (!IsPostLine(line) || atoi(line.c_str()) != 1);
      }
      rules = &step;
      while (step.restarts && check(line) < 4) {
        ASSERT_TRUE(process.ReadLine(line, 10));
      }
      process.Send(".");
      do ASSERT_TRUE(process.ReadLine(line, 10));
      while (check(line) >= 0);
      int time, nodes, depth, left, total = -1;
      ASSERT_EQ(sscanf(line.c_str(), "stat01: %d %d %d %d %d", &time, &nodes, &depth, &left, &total), 5) << line;
      EXPECT_EQ(total, step.moves);
    }
    process.Send("exit");
    process.Send("quit");
    EXPECT_EQ(process.Wait(10), 0) << style;
  }
}

// With several lines a depth each line deepens from depth 1 again; the status line says the
// depth being searched all the same, never one below the lines shown, which XBoard takes for a
// new search and so empties its engine-output pane. In both styles.
TEST_F(Listening, MultiPvStatusKeepsTheDepth) {
  for (const char* style : {"Classic", "Full"}) {
    EngineProcess process;
    process.Send(std::string("option Style=") + style);
    process.Send("option MultiPV=3");
    process.Send("force");
    process.Send("analyze");
    // A "." before the analysis starts is answered by nothing.
    ASSERT_TRUE(process.ReadUntil(" 1 ", line, 5)) << style;
    int shown = 1;
    for (const double end = EngineProcess::Now() + 1.5; EngineProcess::Now() < end;) {
      process.Send(".");
      skipped.clear();
      ASSERT_TRUE(process.ReadUntil("stat01: ", line, 5, &skipped)) << style;
      for (const std::string& s : skipped)
        if (IsPostLine(s) && atoi(s.c_str()) > shown) shown = atoi(s.c_str());
      int time, nodes, depth = -1;
      ASSERT_EQ(sscanf(line.c_str(), "stat01: %d %d %d", &time, &nodes, &depth), 3) << line;
      ASSERT_GE(depth, shown) << style << ": " << line;
      usleep(10000);
    }
    EXPECT_GE(shown, 4) << style;
    process.Send("exit");
    process.Send("quit");
    EXPECT_EQ(process.Wait(10), 0) << style;
  }
}

// XBoard takes the last line of a depth for the best: with several lines they come worst first,
// and the move played is the last one's. Full's lines carry the selective depth and the speed,
// as XBoard reads them before a tab; Classic's stay as they always were.
TEST_F(Listening, XboardLinesOfADepthEndOnTheBest) {
  for (const char* style : {"Classic", "Full"}) {
    EngineProcess process;
    process.Send(std::string("option Style=") + style);
    process.Send("option MultiPV=3");
    process.Send("post");
    process.Send("sd 4");
    process.Send("h2e2");
    process.Send("go");
    skipped.clear();
    ASSERT_TRUE(process.ReadUntil("move ", line, 30, &skipped)) << style;
    std::vector<std::string> last;
    for (const std::string& s : skipped)
      if (IsPostLine(s) && atoi(s.c_str()) == 4) last.push_back(s);
    ASSERT_EQ(last.size(), 3u) << style;
    for (size_t i = 1; i < last.size(); i++) EXPECT_LE(atoi(last[i - 1].c_str() + 3), atoi(last[i].c_str() + 3)) << style;
    EXPECT_EQ(MoveToText(PostLineMoves(last.back())[0]), line.substr(5)) << style;
    const bool full = style[0] == 'F';
    for (const std::string& s : last) EXPECT_EQ(s.find('\t') != std::string::npos, full) << style << ": " << s;
    process.Send("quit");
    EXPECT_EQ(process.Wait(10), 0) << style;
  }
}

// The engine's own move keeps to the moves left in, set before "go" or while it thinks (the
// search starts again with them, "?" included), in both styles.
TEST_F(Listening, ExcludedMovesAreNeverPlayed) {
  const std::vector<std::string> usual = {"h2e2", "b2e2", "h0g2", "b0c2", "c3c4", "g3g4"};
  const std::vector<std::string> replies = {"h7e7", "b7e7", "h9g7", "b9c7", "c6c5", "g6g5", "i9h9", "a9b9"};
  for (const char* style : {"Classic", "Full"}) {
    SCOPED_TRACE(style);
    EngineProcess process;
    process.Send(std::string("option Style=") + style);
    process.Send("new");
    process.Send("force");
    process.Send("sd 4");
    for (const std::string& mv : usual) process.Send("exclude " + mv);
    process.Send("go");
    ASSERT_TRUE(process.ReadUntil("move ", line, 20));
    BoardState pos;
    SetUpFen(kStartFen, pos);
    EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
    EXPECT_EQ(std::find(usual.begin(), usual.end(), line.substr(5)), usual.end()) << line;
    // Thinking on 30 seconds a move: one move left in is played at once.
    for (int moveNow = 0; moveNow < 2; moveNow++) {
      process.Send("force");
      process.Send("new");
      process.Send("st 30");
      process.Send("h2e2");
      ASSERT_TRUE(process.ReadUntil("you entered", line, 10));
      usleep(300000);
      const double sent = EngineProcess::Now();
      if (moveNow) {
        for (const std::string& mv : replies) process.Send("exclude " + mv);
        usleep(100000);
        process.Send("?");
      } else {
        process.Send("exclude all\ninclude c6c5");
      }
      ASSERT_TRUE(process.ReadUntil("move ", line, 5));
      EXPECT_LT(EngineProcess::Now() - sent, 2.0);
      SetUpFen(kStartFen, pos);
      Play({"h2e2"}, pos);
      EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
      if (moveNow) {
        EXPECT_EQ(std::find(replies.begin(), replies.end(), line.substr(5)), replies.end()) << line;
      } else {
        EXPECT_EQ(line, "move c6c5");
      }
    }
  }
}

// With pondering on, the expected reply makes the engine answer from the search it ran on the
// opponent's time; another move makes it think anew. Answers never wait for the pondering.
TEST_F(Listening, PonderingOnTheExpectedReply) {
  engine.Send("post");
  engine.Send("hard");
  engine.Send("level 40 0:40 0");
  engine.Send("new");
  engine.Send("h2e2");
  ASSERT_TRUE(engine.ReadUntil("move ", line, 10));
  BoardState pos;
  SetUpFen(kStartFen, pos);
  Play({"h2e2", line.c_str() + 5}, pos);
  engine.Send("hint");
  ASSERT_TRUE(engine.ReadUntil("Hint: ", line, 5));
  const std::string reply = line.substr(6);
  ASSERT_TRUE(IsLegal(pos, M(reply.c_str()))) << reply;
  usleep(600000);
  double sent = EngineProcess::Now();
  engine.Send("ping 5");
  ASSERT_TRUE(engine.ReadUntil("pong 5", line, 5, &skipped));
  EXPECT_LT(EngineProcess::Now() - sent, 0.2 * kSlowdown);
  // The thinking lines while pondering start with the reply pondered on.
  ASSERT_FALSE(skipped.empty());
  for (const std::string& s : skipped) EXPECT_EQ(s.substr(s.rfind(' ', s.find_first_of("abcdefghi")) + 1, 4), reply) << s;
  engine.Send("time 3900");
  engine.Send("otim 3900");
  engine.Send(reply);
  ASSERT_TRUE(engine.ReadUntil("you entered", line, 5));
  ASSERT_TRUE(engine.ReadUntil("move ", line, 10));
  Play({reply.c_str()}, pos);
  EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
  Play({line.c_str() + 5}, pos);
  // A reply other than the expected one: the engine thinks anew and answers legally.
  engine.Send("hint");
  ASSERT_TRUE(engine.ReadUntil("Hint: ", line, 5));
  Move other = 0;
  for (Move mv : LegalMoves(pos))
    if (mv != M(line.c_str() + 6)) other = mv;
  usleep(300000);
  engine.Send(MoveToText(other));
  ASSERT_TRUE(engine.ReadUntil("you entered", line, 5));
  ASSERT_TRUE(engine.ReadUntil("move ", line, 10));
  Play({MoveToText(other)}, pos);
  EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
  engine.Send("easy");
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(5), 0);
}

}  // namespace
