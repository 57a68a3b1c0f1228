// Drives the built engine as a GUI would: every tests/data/transcripts/*.txt holds the lines sent
// ("> "), the lines expected back in order ("< " exact, "~ " a regular expression), comments
// ("# ") and optionally the expected exit status ("= N", 0 when absent). The engine runs in a
// folder of its own without a book, unless the transcript has the line "@ book", which runs it
// from the build's engine folder (QUORVEX_ENGINE is a copy of the engine with no book beside it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

struct Transcript {
  std::string input;
  std::vector<std::string> expected;  // prefixed "<" or "~"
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
      case '>': t.input += body + "\n"; break;
      case '<': t.expected.push_back("<" + body); break;
      case '~': t.expected.push_back("~" + body); break;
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
  const CommandRun run = RunEngine(t.input, 120, t.withBook ? QUORVEX_ENGINE_FOLDER : "");
  std::vector<std::string> got = SplitLines(run.out);
  EXPECT_EQ(run.status, t.exitStatus);
  for (size_t i = 0; i < std::max(got.size(), t.expected.size()); i++) {
    std::string g = i < got.size() ? got[i] : "<missing>";
    if (i >= t.expected.size()) {
      ADD_FAILURE() << "line " << i + 1 << ": unexpected output: " << g;
      break;
    }
    const std::string& e = t.expected[i];
    if (e[0] == '<') {
      ASSERT_EQ(g, e.substr(1)) << "line " << i + 1;
    } else {
      ASSERT_TRUE(std::regex_match(g, std::regex(e.substr(1)))) << "line " << i + 1 << ": " << g << " !~ " << e.substr(1);
    }
  }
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

}  // namespace
