// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/post_line.h"
#include "tests/support.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "protocol/command_loop.h"
#include "protocol/input.h"
#include "rules/legality.h"
#include "rules/move_limit.h"
#include "rules/movegen.h"
#include "search/multipv.h"
#include "search/report.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/settings.h"
#include "search/skill.h"
#include "search/threads.h"
#include "search/time_manager.h"

namespace {

// Puts the search's settings back as the engine starts with them before every test, so that no
// test sees what one before it left (the tests run in any order: --gtest_shuffle).
class SearchDefaults : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    searchStyle = kStyleClassic;
    SetSkillLevel(kSkillMax);
    SetMultiPvLines(1);
    SetSearchThreads(1);
    ResetSearchLimits();
    DisarmSearchAbort();
    searchListener = nullptr;
    searchReporter = PrintPostLine;
    postEnabled = 0;
    bookMovesEnabled = 1;
    tableKept = 0;
    searchRuleMoves = kDefaultRuleMoves;
    moveTimeLimit = 0;
    moveAbortLimit = UINT32_MAX;
    moveOverheadMs = kMoveOverheadMs;
    excludedMoveCount = 0;
    SeedSearchRandomness(1);
  }
};

// Runs during static initialization, so the listener is in place before the first test starts.
// Append hands the object to googletest, which deletes it; the flag exists to give the lambda
// something to initialize.
const bool searchDefaultsListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new SearchDefaults);
  return true;
}();

}  // namespace

const char kStartFen[] = "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1";

// A failed ASSERT returns from this helper alone, not from the test that called it, so the caller
// carries on with whatever pos then holds. The same goes for Play and PlayGameMove.
void SetUpFen(const char* fen, BoardState& pos) {
  BuildKeyTables();
  ASSERT_GT(SetupFenPosition(pos, fen), 0) << fen;
}

void Play(const std::vector<const char*>& moves, BoardState& pos) {
  for (const char* text : moves) ASSERT_TRUE(IsPseudoLegal(pos, M(text)) && PlayMove(pos, M(text))) << text;
}

// Generated moves may still be illegal, so each is tried on the board and kept if PlayMove accepts
// it. Accepted moves are taken back at once, which leaves pos as it came; that is why pos cannot
// be const.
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
  // Trimming comes before the move, so there is room for the new record, and that record is still
  // there for a TakeBackMove straight afterwards.
  TrimRecords(pos);
  ASSERT_TRUE(PlayMove(pos, mv)) << MoveToText(mv);
}

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  // The low bits of a generator modulo 2^32 repeat after very few steps, and callers take small
  // remainders, so the lowest 8 are dropped and 24 bits are returned.
  return state >> 8;
}

// Alternates a walk over ranks 1 to 4 with a king circling four squares. The walk takes 35 steps
// out and 35 back, the king 4, and both are home together after 140 steps each, so one round is
// 280 plies.
std::vector<std::string> LongCycle(int rounds) {
  std::vector<std::string> squares;
  for (int rank = 1; rank <= 4; rank++)
    for (int i = 0; i < 9; i++) {
      // Even ranks run backwards so that neighbours in the list are neighbours on the board: i1 is
      // followed by i2, not a2.
      const int file = rank % 2 ? i : 8 - i;
      squares.push_back(std::string(1, char('a' + file)) + char('0' + rank));
    }
  std::vector<std::string> tour;
  for (size_t i = 1; i < squares.size(); i++) tour.push_back(squares[i - 1] + squares[i]);
  for (size_t i = squares.size() - 1; i > 0; i--) tour.push_back(squares[i] + squares[i - 1]);
  const char* king[4] = {"d9d8", "d8e8", "e8e9", "e9d9"};
  std::vector<std::string> moves;
  for (int n = 0; n < rounds * 140; n++) {
    moves.push_back(tour[n % tour.size()]);
    moves.push_back(king[n % 4]);
  }
  return moves;
}

bool SendLine(const std::string& text) {
  char line[256];
  // ExecuteLine gets a writable copy; text beyond 255 characters is cut off.
  snprintf(line, sizeof line, "%s", text.c_str());
  return ExecuteLine(line);
}

EngineFolder::EngineFolder(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  // mkdtemp writes the unique name over the X's, so pattern must be read after the call.
  if (!mkdtemp(&pattern[0])) abort();
  root_ = pattern;
  path_ = root_ + "/quorvex";
  if (mkdir(path_.c_str(), 0700)) abort();
}

static int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// FTW_DEPTH visits contents before their folder, since remove fails on a folder that isn't empty;
// FTW_PHYS keeps the walk from following symbolic links out of the tree.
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
  // Output is drained to its end before pclose, otherwise a command that fills the pipe would
  // block while being waited for.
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
  // The temporary stream is closed at the end of this statement, so the whole input is on disk
  // before the engine starts. The engine meets end of input right after the last line.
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
  // Text already buffered belongs to the real stdout and must leave before descriptor 1 is
  // switched; the destructor flushes for the opposite reason, so that muted text goes to the sink.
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

EngineProcess::EngineProcess(const std::string& folder) {
  // A write to an engine that has ended must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  std::string cwd = folder;
  if (cwd.empty()) {
    folder_.reset(new EngineFolder("quorvex-process"));
    cwd = folder_->path();
  }
  int in[2], out[2];
  if (pipe(in) || pipe(out)) abort();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    // If the child kept its copy of the write end, closing the parent's end would not give the
    // engine an end of input.
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (chdir(cwd.c_str()) != 0) _exit(99);
    execl(QUORVEX_ENGINE, QUORVEX_ENGINE, (char*)nullptr);
    // _exit skips the exit handlers and stdio buffers copied from the test process. Status 98
    // means the engine could not be started, 99 that its folder could not be entered.
    _exit(98);
  }
  close(in[0]);
  close(out[1]);
  toEngine_ = in[1];
  fromEngine_ = out[0];
}

EngineProcess::~EngineProcess() {
  if (toEngine_ >= 0) close(toEngine_);
  // A status of -2 means the process has not been reaped, even if Wait timed out, so it is killed
  // and collected here rather than left as a zombie.
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(fromEngine_);
}

double EngineProcess::Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Adds the final newline itself and repeats after partial writes. Returns false once the pipe
// fails, as it does after CloseInput.
bool EngineProcess::Send(const std::string& text) {
  const std::string line = text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(toEngine_, line.data() + done, line.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool EngineProcess::ReadLine(std::string& line, double timeoutSeconds) {
  const double until = Now() + timeoutSeconds;
  for (;;) {
    // Buffered lines are served before the deadline is checked, so a line already read is returned
    // even with a timeout of zero or less.
    const size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    if (ended_) {
      if (buffered_.empty()) return false;
      // Output that ended without a newline is handed out as one last line.
      line.swap(buffered_);
      buffered_.clear();
      return true;
    }
    const double left = until - Now();
    if (left <= 0) return false;
    pollfd p = {fromEngine_, POLLIN, 0};
    // Rounded up, so that with 0.4 ms left poll waits 1 ms instead of spinning on a zero timeout.
    // A timeout or interruption goes back to the deadline check.
    if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fromEngine_, buf, sizeof buf);
    if (n <= 0)
      ended_ = true;
    else
      buffered_.append(buf, size_t(n));
  }
}

bool EngineProcess::ReadUntil(const std::string& prefix, std::string& line, double timeoutSeconds,
                              std::vector<std::string>* skipped) {
  // One deadline covers all the lines together, so steady unrelated output cannot extend the wait.
  const double until = Now() + timeoutSeconds;
  while (ReadLine(line, until - Now())) {
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
    if (skipped) skipped->push_back(line);
  }
  return false;
}

void EngineProcess::CloseInput() {
  if (toEngine_ >= 0) close(toEngine_);
  // Marks the descriptor as closed, so a second call or the destructor won't close a number that
  // may since have been reused.
  toEngine_ = -1;
}

// Polls every 2 ms and remembers the exit status, so later calls return at once. A result of -1
// means either a timeout or an abnormal end.
int EngineProcess::Wait(double timeoutSeconds) {
  const double until = Now() + timeoutSeconds;
  while (status_ == -2) {
    int status;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (Now() > until) return -1;
    usleep(2000);
  }
  return status_;
}

// Holding both ends open means a reader sees no end of input while this object lives. If no pipe
// can be made, descriptor 0 is used.
OpenInput::OpenInput() {
  if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  SetInputDescriptor(fds_[0] >= 0 ? fds_[0] : 0);
}

OpenInput::~OpenInput() {
  // Input is pointed back at descriptor 0 before the pipe closes, so it is not left on a closed
  // descriptor.
  SetInputDescriptor(0);
  if (fds_[0] >= 0) close(fds_[0]);
  if (fds_[1] >= 0) close(fds_[1]);
}
