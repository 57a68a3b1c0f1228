// Drives the built engine as a GUI would: every tests/data/transcripts/*.txt holds the lines sent
// ("> "), the lines expected back in order ("< " exact, "~ " a regular expression), comments
// ("# ") and optionally the expected exit status ("= N", 0 when absent). It is a conversation: a
// line is sent only once every line expected before it has come, as a GUI waits for the
// engine's move before it sends the next; lines sent one after another go at once. The engine
// runs in a folder of its own without a book, unless the transcript has the line "@ book",
// which runs it from the build's engine folder.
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

}  // namespace
