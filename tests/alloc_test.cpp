// SPDX-License-Identifier: GPL-3.0-or-later
// The engine must not touch the heap once it is running: thinking and the commands of a game
// work in static memory only. This binary's operator new and delete are replaced by counting
// versions, and so is malloc (forwarded to glibc's own entry points), which also catches what the
// C library allocates for us (stdio buffers, FILE records). Under AddressSanitizer the
// sanitizer's allocator hook counts instead, since its malloc must stay in place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/command_loop.h"
#include "protocol/input.h"
#include "protocol/options.h"
#include "protocol/post_line.h"
#include "protocol/ucci.h"
#include "protocol/uci.h"
#include "protocol/uci_common.h"
#include "search/root.h"
#include "tests/support.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEX_ASAN 1
#endif
#endif

static bool countingArmed;
static long newCalls;
static long mallocCalls;

void* operator new(std::size_t size) {
  if (countingArmed) newCalls++;
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countingArmed) newCalls++;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#ifdef QUORVEX_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
static void OnMalloc(const volatile void*, size_t) {
  if (countingArmed) mallocCalls++;
}
static void OnFree(const volatile void*) {}
[[maybe_unused]] static const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) noexcept {
  if (countingArmed) mallocCalls++;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  if (countingArmed) mallocCalls++;
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
  if (countingArmed) mallocCalls++;
  return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif

namespace {

struct Allocations {
  long news;
  long mallocs;
};

template <typename Action>
Allocations CountAllocations(Action action) {
  QuietStdout quiet;  // post lines and replies stay out of the test log
  newCalls = mallocCalls = 0;
  countingArmed = true;
  action();
  countingArmed = false;
  return {newCalls, mallocCalls};
}

// The counter itself must see an allocation, or a zero below proves nothing.
TEST(Allocation, CounterSeesNewAndMalloc) {
  Allocations a = CountAllocations([] {
    char* volatile p = new char[32];
    delete[] p;
    void* volatile q = malloc(16);
    free(q);
  });
  EXPECT_EQ(a.news, 1);
  EXPECT_GE(a.mallocs, 1);
}

// Every case is run twice and counted the second time only: the first pass lets the C library
// make the one-time allocations any program pays on first use (stdout's buffer on the first
// write), which are not the engine's.

// Thinking, post lines on, in the start position, a middlegame, a side in check and an endgame.
TEST(Allocation, ThinkMoveAllocatesNothing) {
  static const char* const kFens[] = {
      "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w",
      "4kae2/3ha4/4ec2h/p5p2/4r4/P1C3P2/8P/H2AE1H2/4A4/2E1K2R1 w",
      "3ak4/9/9/9/9/9/9/2h1R4/9/3K5 b",
      "3aka3/9/9/9/9/9/4P4/9/9/3K1R3 w",
  };
  BookCount = 0;
  postEnabled = 1;
  for (int pass = 0; pass < 2; pass++) {
    for (const char* fen : kFens) {
      SetUpFen(fen);
      moveTimeLimit = 50;
      mainWorker.nodeCount = 0;
      const char* move = nullptr;
      Allocations a = CountAllocations([&move] { move = ThinkMove(); });
      EXPECT_NE(move, nullptr) << fen;
      if (pass == 0) continue;
      EXPECT_EQ(a.news, 0) << fen;
      EXPECT_EQ(a.mallocs, 0) << fen;
    }
  }
  postEnabled = 0;
}

// The full style on helper threads: they are made when the thread count is set, and a search
// only wakes them (a helper's first search maps nothing more either: its stack is whole).
TEST(Allocation, ThinkOnThreadsAllocatesNothing) {
  BookCount = 0;
  SetStyle(kStyleFull);
  SetThreads(4);
  for (int pass = 0; pass < 2; pass++) {
    SetUpFen("4kae2/3ha4/4ec2h/p5p2/4r4/P1C3P2/8P/H2AE1H2/4A4/2E1K2R1 w");
    moveTimeLimit = 100;
    mainWorker.nodeCount = 0;
    const char* move = nullptr;
    Allocations a = CountAllocations([&move] { move = ThinkMove(); });
    EXPECT_NE(move, nullptr);
    if (pass == 0) continue;
    EXPECT_EQ(a.news, 0);
    EXPECT_EQ(a.mallocs, 0);
  }
  SetThreads(1);
  SetStyle(kStyleClassic);
}

// Runs the lines through the loop's dispatch as the GUI sends them, twice from a fresh start,
// and checks the second pass.
void ExpectLinesAllocateNothing(const char* const* lines, int count) {
  for (int pass = 0; pass < 2; pass++) {
    {
      QuietStdout quiet;
      StartEngine();
    }
    for (int i = 0; i < count; i++) {
      char line[256];
      snprintf(line, sizeof line, "%s\n", lines[i]);
      Allocations a = CountAllocations([&line] { ExecuteLine(line); });
      if (pass == 0) continue;
      EXPECT_EQ(a.news, 0) << lines[i];
      EXPECT_EQ(a.mallocs, 0) << lines[i];
    }
  }
}

// The commands of a game between the engine's moves.
TEST(Allocation, CommandLinesAllocateNothing) {
  static const char* const kLines[] = {
      "xboard", "protover 2", "ping 7", "level 40 5 0", "level 0 2:30 3", "st 5",
      "time 30000", "otim 29000", "post", "force", "h2e2", "h9g7", "undo", "remove",
      "e2e9",  // refused
      "sd 3", "nopost", "bogus", "hard", "easy", "hint", "bk", "?", ".", "draw", "analyze", "exit",
      "memory 1", "memory 16", "option Use book=0", "option Keep table between moves=1", "option Clear table",
      "option Use book=1", "option Keep table between moves=0", "result 1-0 {mate}",
      "setboard 3ak4/9/9/9/9/9/9/2h1R4/9/3K5 x",  // refused before any reset
  };
  ExpectLinesAllocateNothing(kLines, int(sizeof kLines / sizeof kLines[0]));
}

// "new" and "setboard" reset the engine and reload the book, which must not take heap memory
// either (a FILE would); nor does checking a board that is then refused.
TEST(Allocation, EngineResetAllocatesNothing) {
  static const char* const kLines[] = {
      "new",
      "setboard 3aka3/9/9/9/9/9/4P4/9/9/3K1R3 b",
      "setboard 4k4/9/9/9/9/9/9/9/9/4K4 w",  // refused: the kings face each other
      "setboard rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w",
  };
  ExpectLinesAllocateNothing(kLines, int(sizeof kLines / sizeof kLines[0]));
}

// The UCI and UCCI commands of a game, their searches and their error answers included.
TEST(Allocation, UciAndUcciLinesAllocateNothing) {
  // A pipe that stays silent: the searches' listener finds no line and no end of input.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  SetInputDescriptor(fds[0]);
  static const char* const kUci[] = {
      "uci", "isready", "setoption name OwnBook value false", "setoption name Clear Hash", "ucinewgame",
      "position startpos moves h2e2 h9g7", "go depth 3", "go wtime 1000 btime 1000 movestogo 10 depth 3",
      "position fen 3k5/R8/9/9/9/9/p8/9/9/1R2K4 b", "go depth 3", "position fen 4k4/9/9 w",
      "position startpos moves h2e2 h2e2", "go perft 2", "setoption name RanksFromOne value true",
      "fen 4k4/9/9/9/9/9/9/9/3K5/9 r moves d2d1", "go searchmoves e10e9 depth 2", "joho bogus",
      "setoption name Nonsense value 1",
  };
  static const char* const kUcci[] = {
      "ucci", "setoption usemillisec true", "setoption usebook false", "position startpos moves h2e2",
      "banmoves h9g7", "go time 5000 increment 0 depth 3", "position fen 4rk3/9/9/9/9/9/9/9/8r/3K5 w", "go depth 2",
      "bogus",
  };
  static char line[kUciLineSize];
  for (int ucci = 0; ucci < 2; ucci++) {
    const char* const* lines = ucci ? kUcci : kUci;
    const int count = ucci ? int(sizeof kUcci / sizeof kUcci[0]) : int(sizeof kUci / sizeof kUci[0]);
    for (int pass = 0; pass < 2; pass++) {
      {
        QuietStdout quiet;
        StartUciEngine();
      }
      for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "%s\n", lines[i]);
        Allocations a = CountAllocations([ucci] { ucci ? ExecuteUcciLine(line) : ExecuteUciLine(line); });
        if (pass == 0) continue;
        EXPECT_EQ(a.news, 0) << lines[i];
        EXPECT_EQ(a.mallocs, 0) << lines[i];
      }
    }
  }
  uciRankBase = 0;
  bookReportOn = 1;
  SetBookEnabled(1);
  SetInputDescriptor(0);
  close(fds[0]);
  close(fds[1]);
}

// The loop with its listener, fed through a pipe while it thinks: "?" and a ping during a
// search, pondering with answers and a wrong guess, analysis with a move, "." and "bk". A child
// process writes the lines, so that nothing it does is counted here.
TEST(Allocation, ListeningAllocatesNothing) {
  static const char* const kScript[] = {
      "post\nhard\nst 2\nnew\nh2e2\n", "ping 1\n?\n", "time 200\notim 200\nping 2\nhint\n", "a0a1\n",
      "force\nanalyze\n", ".\nbk\nping 3\n", "h9g7\n", "undo\nexit\nquit\n",
  };
  for (int pass = 0; pass < 2; pass++) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
      QuietStdout quiet;
      StartEngine();
    }
    SetInputDescriptor(fds[0]);
    const pid_t writer = fork();
    if (writer == 0) {
      for (const char* text : kScript) {
        if (write(fds[1], text, strlen(text)) < 0) break;
        usleep(300000);
      }
      _exit(0);
    }
    close(fds[1]);
    Allocations a = CountAllocations([] {
      while (RunLoopStep() != kStepEnded) {
      }
    });
    waitpid(writer, nullptr, 0);
    close(fds[0]);
    SetInputDescriptor(0);
    if (pass == 0) continue;
    EXPECT_EQ(a.news, 0);
    EXPECT_EQ(a.mallocs, 0);
  }
}

}  // namespace
