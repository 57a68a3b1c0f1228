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
// is the one-thread count. QUORVEX_BENCH_NET=FILE evaluates the full style with that net file
// instead of the built-in one (to compare the speed of nets).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "protocol/bench.h"
#include "protocol/input.h"
#include "search/full/nnue/net.h"
#include "search/search_state.h"
#include "search/threads.h"

constexpr int kMaxText = 1 << 16;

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
  int depth = argc > 1 ? atoi(argv[1]) : kBenchDefaultDepth;
  if (help || depth < 1 || depth > kMaxPly || argc > 3) {
    fprintf(help ? stdout : stderr, "usage: %s [DEPTH 1..%d [FILE]]\n", name, kMaxPly);
    return help ? 0 : 2;
  }
  static char text[kMaxText];
  if (argc > 2 && !ReadText(argv[2], text)) {
    fprintf(stderr, "bench: cannot read %s\n", argv[2]);
    return 2;
  }
  if (getenv("QUORVEX_BENCH_POLL")) searchListener = PollOnly;
  const char* style = getenv("QUORVEX_BENCH_STYLE");
  if (style && !strcasecmp(style, "full")) searchStyle = kStyleFull;
  const char* threads = getenv("QUORVEX_BENCH_THREADS");
  if (threads) SetSearchThreads(atoi(threads));
  const char* net = getenv("QUORVEX_BENCH_NET");
  if (net && !LoadNetFile(net)) {
    fprintf(stderr, "bench: %s is not a net this engine reads\n", net);
    return 2;
  }
  return RunBench(depth, argc > 2 ? text : nullptr, false);
}
