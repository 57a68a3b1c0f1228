#include "tests/support.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/keys.h"
#include "protocol/command_loop.h"
#include "protocol/fen_reader.h"
#include "rules/legality.h"
#include "rules/movegen.h"

const char kStartFen[] = "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1";

void SetUpFen(const char* fen, BoardState& pos) {
  BuildKeyTables();
  ASSERT_GT(SetupFenPosition(pos, fen), 0) << fen;
}

void Play(const std::vector<const char*>& moves, BoardState& pos) {
  for (const char* text : moves) ASSERT_TRUE(IsPseudoLegal(pos, M(text)) && PlayMove(pos, M(text))) << text;
}

std::vector<Move> LegalMoves(BoardState& pos) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  std::vector<Move> legal;
  for (int i = 0; i < n; i++)
    if (PlayMove(pos, moves[i])) {
      TakeBackMove(pos);
      legal.push_back(moves[i]);
    }
  return legal;
}

bool IsLegal(BoardState& pos, Move mv) {
  for (Move m : LegalMoves(pos))
    if (m == mv) return true;
  return false;
}

void PlayGameMove(BoardState& pos, Move mv) {
  TrimRecords(pos);
  ASSERT_TRUE(PlayMove(pos, mv)) << MoveToText(mv);
}

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

bool SendLine(const std::string& text) {
  char line[256];
  snprintf(line, sizeof line, "%s", text.c_str());
  return ExecuteLine(line);
}

EngineFolder::EngineFolder(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) abort();
  root_ = pattern;
  path_ = root_ + "/quorvex";
  if (mkdir(path_.c_str(), 0700)) abort();
}

static int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

EngineFolder::~EngineFolder() { nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

CommandRun RunCommand(const std::string& command) {
  EngineFolder scratch("quorvex-run");
  const std::string errFile = scratch.path() + "/stderr.txt";
  CommandRun run;
  FILE* pipe = popen((command + " 2>'" + errFile + "'").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(errFile);
  return run;
}

CommandRun RunEngine(const std::string& input, int timeoutSeconds, const std::string& folder) {
  EngineFolder own("quorvex-engine");
  const std::string inFile = own.path() + "/input.txt";
  std::ofstream(inFile, std::ios::binary) << input;
  const std::string cwd = folder.empty() ? own.path() : folder;
  return RunCommand("cd '" + cwd + "' && timeout " + std::to_string(timeoutSeconds) + " '" QUORVEX_ENGINE "' < '" +
                    inFile + "'");
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QuietStdout::QuietStdout() {
  fflush(stdout);
  saved_ = dup(1);
  const int sink = open("/dev/null", O_WRONLY);
  dup2(sink, 1);
  close(sink);
}

QuietStdout::~QuietStdout() {
  fflush(stdout);
  dup2(saved_, 1);
  close(saved_);
}
