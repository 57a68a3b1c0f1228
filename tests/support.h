// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the unit tests share: positions from FEN text, moves as text, running the built engine
// and the tools, temporary engine folders, and a quiet stdout.
#include <memory>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"

// How much slower than a plain build the engine answers: ThreadSanitizer (and AddressSanitizer)
// builds run it several times slower, so their bounds are as much wider.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr double kSlowdown = 10;
#else
constexpr double kSlowdown = 1;
#endif
#else
constexpr double kSlowdown = 1;
#endif

extern const char kStartFen[];

// Builds the key tables and sets up FEN text on pos (the global position unless given) as
// "setboard" does, black to move when the text says so; fails the test on bad text.
void SetUpFen(const char* fen, BoardState& pos = position);
// The move written as text ("h2e2").
inline Move M(const char* text) { return TextToMove(text); }
// Plays moves given as text on pos; each must be pseudo-legal there and accepted.
void Play(const std::vector<const char*>& moves, BoardState& pos = position);
// The moves PlayMove accepts, in list order.
std::vector<Move> LegalMoves(BoardState& pos);
bool IsLegal(BoardState& pos, Move mv);
// Makes a game move the way the engine does, its stack trimmed first; fails on a refusal.
void PlayGameMove(BoardState& pos, Move mv);
// The next number of a small reproducible generator (a linear congruential one), for fixtures.
uint32_t NextRandom(uint32_t& state);

// A red rook tours ranks 1-4 out and back (70 moves) while black's king walks a four-square
// round, so the first position returns only after 280 plies, far past what the stack holds:
// the moves of that many returns, as text, from the board "3k5/9/9/3PP4/9/9/9/9/R8/5K3 w".
std::vector<std::string> LongCycle(int rounds);

// Runs the text as one command line through the command loop's dispatch in this process; false
// on "quit".
bool SendLine(const std::string& text);

// A folder <tmp>/<name>-XXXXXX/quorvex, laid out as the engine expects (its book would be the
// folder's BOOK.DAT), removed with whatever it holds when the object goes.
class EngineFolder {
 public:
  explicit EngineFolder(const char* name = "quorvex-test");
  ~EngineFolder();
  EngineFolder(const EngineFolder&) = delete;
  EngineFolder& operator=(const EngineFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string root_, path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

struct CommandRun {
  int status;  // the exit status, -1 when the command did not exit normally
  std::string out, err;
};
// Runs a shell command, capturing what it writes on stdout and stderr.
CommandRun RunCommand(const std::string& command);

// Runs the built engine on the whole input with a time limit, in folder (by default a fresh
// EngineFolder without a book, removed afterwards).
CommandRun RunEngine(const std::string& input, int timeoutSeconds = 300, const std::string& folder = "");
std::vector<std::string> SplitLines(const std::string& text);

// The built engine as a child process on pipes, run in folder (by default a fresh EngineFolder
// without a book): lines are written to it and read back with time limits, as a GUI would.
class EngineProcess {
 public:
  explicit EngineProcess(const std::string& folder = "");
  ~EngineProcess();  // kills the engine if it still runs
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  // Writes text and a line feed; false once the engine no longer reads.
  bool Send(const std::string& text);
  // The next line the engine writes, without its line feed, within timeoutSeconds; false on a
  // timeout or at the end of its output.
  bool ReadLine(std::string& line, double timeoutSeconds);
  // Reads lines until one starts with prefix (true) or the time runs out; the lines read before
  // it are appended to skipped when given.
  bool ReadUntil(const std::string& prefix, std::string& line, double timeoutSeconds,
                 std::vector<std::string>* skipped = nullptr);
  // Ends the engine's input.
  void CloseInput();
  // The exit status once the engine ends within timeoutSeconds; -1 when it does not (or dies
  // by a signal).
  int Wait(double timeoutSeconds);
  // Seconds since some fixed moment, for timing answers.
  static double Now();

 private:
  std::unique_ptr<EngineFolder> folder_;
  int pid_ = -1, toEngine_ = -1, fromEngine_ = -1, status_ = -2;
  std::string buffered_;
  bool ended_ = false;
};

// Sends stdout to /dev/null while it lives; the descriptor is swapped under stdio, which keeps
// its buffer.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

// Gives the engine's input a pipe that stays open while it lives: a search run in the test's
// process thinks as it would in a GUI, where the end of input (ctest's standard input) would
// end it as "quit" does.
class OpenInput {
 public:
  OpenInput();
  ~OpenInput();
  OpenInput(const OpenInput&) = delete;
  OpenInput& operator=(const OpenInput&) = delete;

 private:
  int fds_[2];
};
