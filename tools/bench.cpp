// SPDX-License-Identifier: GPL-3.0-or-later
// bench [DEPTH [FILE]]: searches the positions of tools/bench.epd (built in; FILE instead when
// given) to DEPTH (default 7) with cleared tables and a fixed random seed. The total node count
// at the default depth is the search's signature: it changes only when the search's behaviour
// does. With QUORVEX_BENCH_POLL set in the environment the search polls standard input as the
// engine does while it plays (every few thousand nodes, with a zero timeout), which measures
// what listening costs: run it as "QUORVEX_BENCH_POLL=1 bench < <(sleep 600)". With
// QUORVEX_BENCH_STYLE=full it searches in the full style, whose node count is that style's own
// signature (its table is kept from one position to the next, as in play). QUORVEX_BENCH_THREADS=N
// searches the full style on N threads: the counts then vary from run to run, and the signature
// is the one-thread count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/input.h"
#include "protocol/post_line.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/threads.h"

// tools/bench.epd as it was when the build was configured.
static const char kBenchEpd[] =
#include "bench_epd.inc"
    ;

constexpr int kDefaultDepth = 7;
constexpr int kMaxPositions = 64;
constexpr int kMaxText = 1 << 16;

// The FEN field of each line of text, without the ";label" after it; blank lines and "#"
// comments are skipped. Returns the count.
static int ParsePositions(const char* text, char (*fens)[256]) {
  int count = 0;
  for (const char* p = text; *p && count < kMaxPositions;) {
    const size_t length = strcspn(p, "\n");
    const char first = p[strspn(p, " \t\r")];
    const size_t fen = strcspn(p, ";\r\n");
    if (first != '\n' && first != 0 && first != '#' && fen < 256) {
      memcpy(fens[count], p, fen);
      fens[count++][fen] = 0;
    }
    p += length + (p[length] == '\n');
  }
  return count;
}

static bool ReadText(const char* path, char* text) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
  const size_t n = fread(text, 1, kMaxText - 1, f);
  text[n] = 0;
  fclose(f);
  return true;
}

// Polls standard input and drops whatever came: the cost of listening, without its effects.
static void PollOnly(int) {
  PollInput();
  while (QueuedLines() > 0) DropQueuedLine(0);
}

int main(int argc, char** argv) {
  // Named as installed (quorvex-bench) or built (bench); --help asks for the usage.
  const char* name = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
  const bool help = argc == 2 && !strcmp(argv[1], "--help");
  int depth = argc > 1 ? atoi(argv[1]) : kDefaultDepth;
  if (help || depth < 1 || depth > kMaxPly || argc > 3) {
    fprintf(help ? stdout : stderr, "usage: %s [DEPTH 1..%d [FILE]]\n", name, kMaxPly);
    return help ? 0 : 2;
  }
  static char text[kMaxText], fens[kMaxPositions][256];
  const char* source = argc > 2 ? argv[2] : "tools/bench.epd";
  if (argc > 2 && !ReadText(argv[2], text)) {
    fprintf(stderr, "bench: cannot read %s\n", argv[2]);
    return 2;
  }
  const int count = ParsePositions(argc > 2 ? text : kBenchEpd, fens);
  if (count <= 0) {
    fprintf(stderr, "bench: no positions in %s\n", source);
    return 2;
  }
  BuildKeyTables();
  BookCount = 0;
  postEnabled = 0;
  if (getenv("QUORVEX_BENCH_POLL")) searchListener = PollOnly;
  const char* style = getenv("QUORVEX_BENCH_STYLE");
  if (style && !strcasecmp(style, "full")) searchStyle = kStyleFull;
  const char* threads = getenv("QUORVEX_BENCH_THREADS");
  if (threads) SetSearchThreads(atoi(threads));
  moveTimeLimit = 0xFFFFFFFFu;
  int64_t totalNodes = 0;
  uint32_t totalMs = 0;
  for (int i = 0; i < count; i++) {
    const char* fen = fens[i];
    if (SetupFenPosition(position, fen) < 0) {
      fprintf(stderr, "bad bench position %s\n", fen);
      return 2;
    }
    SeedSearchRandomness(1);
    mainWorker.nodeCount = 0;
    uint32_t start = GetTickCount();
    const char* move = ThinkMoveToDepth(depth);
    uint32_t ms = GetTickCount() - start;
    printf("depth %2d nodes %10lld ms %6u move %s\n", depth, (long long)mainWorker.nodeCount, ms, move ? move : "none");
    totalNodes += mainWorker.nodeCount;
    totalMs += ms;
  }
  printf("nodes %lld time %u nps %lld", (long long)totalNodes, totalMs,
         (long long)(totalNodes * 1000 / (totalMs ? totalMs : 1)));
  if (SearchThreads() > 1) printf(" threads %d", SearchThreads());
  printf("\n");
  return 0;
}
