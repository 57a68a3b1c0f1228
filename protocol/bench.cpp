// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/post_line.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/threads.h"

// tools/bench.epd as it was when the build was configured.
static const char kBenchEpd[] =
#include "bench_epd.inc"
    ;

// Positions past the 64th are ignored without a message.
constexpr int kMaxPositions = 64;

// The FEN field of each line of text, without the ";label" after it; blank lines and "#"
// comments are skipped. Returns the count.
static int ParsePositions(const char* text, char (*fens)[256]) {
  int count = 0;
  for (const char* p = text; *p && count < kMaxPositions;) {
    const size_t length = strcspn(p, "\n");
    // Blanks and a CR are stepped over, so a line of only blanks shows its newline or the final 0
    // here.
    const char first = p[strspn(p, " \t\r")];
    const size_t fen = strcspn(p, ";\r\n");
    // A FEN of 255 characters still fits with its ending 0; a longer one is skipped like a
    // comment.
    if (first != '\n' && first != 0 && first != '#' && fen < 256) {
      memcpy(fens[count], p, fen);
      fens[count++][fen] = 0;
    }
    // A last line without a newline adds 0 here, so p stops on the ending 0 rather than past it.
    p += length + (p[length] == '\n');
  }
  return count;
}

int RunBench(int depth, const char* text, bool summary) {
  static char fens[kMaxPositions][256];
  const int count = ParsePositions(text ? text : kBenchEpd, fens);
  if (count <= 0) {
    fprintf(stderr, "bench: no positions\n");
    return 2;
  }
  // With no records GatherBookMoves finds nothing; the count stays 0 after the return, until a
  // LoadBook fills it.
  BookCount = 0;
  postEnabled = 0;
  moveTimeLimit = 0xFFFFFFFFu;
  int64_t totalNodes = 0;
  uint32_t totalMs = 0;
  for (int i = 0; i < count; i++) {
    const char* fen = fens[i];
    if (SetupFenPosition(position, fen) < 0) {
      fprintf(stderr, "bad bench position %s\n", fen);
      return 2;
    }
    // Reseeding for each position keeps its random numbers independent of how many the earlier
    // searches drew.
    SeedSearchRandomness(1);
    mainWorker.nodeCount = 0;
    uint32_t start = GetTickCount();
    const char* move = ThinkMoveToDepth(depth);
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t ms = GetTickCount() - start;
    printf("depth %2d nodes %10lld ms %6u move %s\n", depth, (long long)mainWorker.nodeCount, ms, move ? move : "none");
    totalNodes += mainWorker.nodeCount;
    totalMs += ms;
  }
  // A total under one millisecond counts as 1, avoiding a division by zero: 5000 nodes in 0 ms
  // give 5000000.
  const long long nps = (long long)(totalNodes * 1000 / (totalMs ? totalMs : 1));
  printf("nodes %lld time %u nps %lld", (long long)totalNodes, totalMs, nps);
  if (SearchThreads() > 1) printf(" threads %d", SearchThreads());
  printf("\n");
  if (summary) {
    printf("\n===========================\n");
    printf("Total time (ms) : %u\n", totalMs);
    printf("Nodes searched  : %lld\n", (long long)totalNodes);
    printf("Nodes/second    : %lld\n", nps);
  }
  fflush(stdout);
  return 0;
}
