// bench [DEPTH [FILE]]: searches the positions of FILE (tools/bench.epd by default) to DEPTH
// (default 7) with cleared tables and a fixed random seed. The total node count at the default
// depth is the search's signature: it changes only when the search's behaviour does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/fen_reader.h"
#include "search/root.h"

#ifndef QUORVEX_BENCH_POSITIONS
#define QUORVEX_BENCH_POSITIONS "tools/bench.epd"
#endif

constexpr int kDefaultDepth = 7;
constexpr int kMaxPositions = 64;

// The FEN fields of each line, without the ";label" after them; blank and "#" lines are skipped.
static int ReadPositions(const char* path, char (*fens)[256]) {
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  int count = 0;
  char line[256];
  while (count < kMaxPositions && fgets(line, sizeof line, f)) {
    line[strcspn(line, ";\r\n")] = 0;
    if (!line[strspn(line, " \t")] || line[0] == '#') continue;
    strcpy(fens[count++], line);
  }
  fclose(f);
  return count;
}

int main(int argc, char** argv) {
  int depth = argc > 1 ? atoi(argv[1]) : kDefaultDepth;
  if (depth < 1 || depth > kMaxPly || argc > 3) {
    fprintf(stderr, "usage: bench [DEPTH 1..%d [FILE]]\n", kMaxPly);
    return 2;
  }
  const char* path = argc > 2 ? argv[2] : QUORVEX_BENCH_POSITIONS;
  static char fens[kMaxPositions][256];
  const int count = ReadPositions(path, fens);
  if (count <= 0) {
    fprintf(stderr, "bench: no positions in %s\n", path);
    return 2;
  }
  BuildKeyTables();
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
    srand(1);
    nodeCount = 0;
    uint32_t start = GetTickCount();
    const char* move = ThinkMoveToDepth(depth);
    uint32_t ms = GetTickCount() - start;
    printf("depth %2d nodes %10d ms %6u move %s\n", depth, nodeCount, ms, move ? move : "none");
    totalNodes += nodeCount;
    totalMs += ms;
  }
  printf("nodes %lld time %u nps %lld\n", (long long)totalNodes, totalMs,
         (long long)(totalNodes * 1000 / (totalMs ? totalMs : 1)));
  return 0;
}
