// The engine must not touch the heap once it is running: thinking and the commands of a game
// work in static memory only. This binary's operator new and delete are replaced by counting
// versions, and so is malloc (forwarded to glibc's own entry points), which also catches what the
// C library allocates for us (stdio buffers, FILE records). Under AddressSanitizer the
// sanitizer's allocator hook counts instead, since its malloc must stay in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/command_loop.h"
#include "protocol/fen_reader.h"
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
  BuildKeyTables();
  BookCount = 0;
  postEnabled = 1;
  for (int pass = 0; pass < 2; pass++) {
    for (const char* fen : kFens) {
      SetUpFen(fen);
      moveTimeLimit = 50;
      nodeCount = 0;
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
      "sd 3", "nopost", "bogus",
      "setboard 3ak4/9/9/9/9/9/9/2h1R4/9/3K5 x",  // refused before any reset
  };
  ExpectLinesAllocateNothing(kLines, int(sizeof kLines / sizeof kLines[0]));
}

// "new" and "setboard" reset the engine and reload the book, which must not take heap memory
// either (a FILE would).
TEST(Allocation, EngineResetAllocatesNothing) {
  static const char* const kLines[] = {
      "new",
      "setboard 3ak4/9/9/9/9/9/9/2h1R4/9/3K5 b",
      "setboard rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w",
  };
  ExpectLinesAllocateNothing(kLines, int(sizeof kLines / sizeof kLines[0]));
}

}  // namespace
