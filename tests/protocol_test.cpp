// Drives the built engine as a GUI would: every tests/data/transcripts/*.txt holds the lines sent
// ("> "), the lines expected back in order ("< " exact, "~ " a regular expression), comments
// ("# ") and optionally the expected exit status ("= N", 0 when absent). It is a conversation: a
// line is sent only once every line expected before it has come, as a GUI waits for the
// engine's move before it sends the next; lines sent one after another go at once. The engine
// runs in a folder of its own without a book, unless the transcript has the line "@ book",
// which runs it from the build's engine folder (QUORVEX_ENGINE is a copy of the engine with no
// book beside it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/keys.h"
#include "protocol/input.h"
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

// --help and --version answer and exit; any other argument is refused on standard error with
// status 2, before the engine starts.
TEST(Protocol, CommandLineArguments) {
  struct Case {
    const char* args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // a part of standard error
  } cases[] = {
      {"--help", 0, "usage: quorvex [--help | --version]\n", ""},
      {"--version", 0, "Quorvex 0.6\n", ""},
      {"-v", 2, "", "quorvex: unknown argument '-v'"},
      {"xboard", 2, "", "unknown argument 'xboard'"},
      {"--help --version", 2, "", "too many arguments"},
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
  static bool IsPostLine(const std::string& text) {
    return std::regex_match(text, std::regex(" ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ [a-i][0-9][a-i][0-9].*"));
  }
  // The moves of a post line after its four numbers.
  static std::vector<Move> PostLineMoves(const std::string& text) {
    std::istringstream in(text);
    std::string field;
    for (int i = 0; i < 4; i++) in >> field;
    std::vector<Move> moves;
    while (in >> field) moves.push_back(M(field.c_str()));
    return moves;
  }
};

TEST_F(Listening, MoveNowPlaysALegalMoveAtOnce) {
  StartLongThink();
  const double sent = EngineProcess::Now();
  engine.Send("?");
  ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
  EXPECT_LT(EngineProcess::Now() - sent, 0.2);
  BoardState pos;
  SetUpFen(kStartFen, pos);
  Play({"h2e2"}, pos);
  EXPECT_TRUE(IsLegal(pos, M(line.c_str() + 5))) << line;
  // Idle, "?" is nothing.
  engine.Send("?");
  engine.Send("ping 1");
  ASSERT_TRUE(engine.ReadLine(line, 5));
  EXPECT_EQ(line, "pong 1");
}

TEST_F(Listening, QuitEndsTheThinkingAtOnce) {
  StartLongThink();
  const double sent = EngineProcess::Now();
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(5), 0);
  EXPECT_LT(EngineProcess::Now() - sent, 0.2);
  while (engine.ReadLine(line, 1)) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
}

// Commands that change the game stop the thinking without a move and then run; a ping sent
// before them is answered first, as it came first.
TEST_F(Listening, StoppingCommandsGiveNoMove) {
  for (const char* command : {"force", "new", "undo", "remove", "white", "result 1-0 {adjudication}",
                              "setboard 4k4/9/9/9/9/9/9/9/9/4K4 w"}) {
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
  EXPECT_LT(EngineProcess::Now() - sent, 0.2);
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
  EXPECT_LT(EngineProcess::Now() - sent, 0.2);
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
