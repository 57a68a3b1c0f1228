// SPDX-License-Identifier: GPL-3.0-or-later
// perft DEPTH [FEN]: counts the legal move paths of DEPTH moves from the position, one line per
// legal root move in generation order, then the total. The FEN is read as "setboard" reads it
// (letters K A E H R C P, or N and B as UCI writes them), any board that reads, so that odd
// boards can be counted too; it may be given as one argument or spread over several.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "rules/movegen.h"
#include "rules/perft.h"

// Deep enough for anything that finishes; keeps the record stack far from its end.
static const int kMaxPerftDepth = 64;

// The usage, named as the tool is installed (quorvex-perft) or built (perft): on standard output
// with status 0 when asked for with --help, else on standard error with status 2.
static int Usage(const char* argv0, bool asked) {
  const char* slash = strrchr(argv0, '/');
  fprintf(asked ? stdout : stderr, "usage: %s DEPTH [FEN]   (DEPTH 1..%d; FEN letters K A E H R C P, or N B)\n",
          slash ? slash + 1 : argv0, kMaxPerftDepth);
  return asked ? 0 : 2;
}

int main(int argc, char** argv) {
  if (argc == 2 && !strcmp(argv[1], "--help")) return Usage(argv[0], true);
  if (argc < 2) return Usage(argv[0], false);
  char* end = nullptr;
  long depth = strtol(argv[1], &end, 10);
  if (end == argv[1] || *end || depth < 1 || depth > kMaxPerftDepth) return Usage(argv[0], false);

  BuildKeyTables();
  if (argc > 2) {
    std::string fen = argv[2];
    for (int i = 3; i < argc; i++) fen += std::string(" ") + argv[i];
    int result = SetupFenPosition(position, fen.c_str());
    if (result < 0) {
      fprintf(stderr, "error: bad FEN(%d)\n", result);
      return 2;
    }
  } else {
    SetupPosition(position, nullptr);
  }

  int moves[kMaxMoves];
  const int n = ListMoves(position, moves, 0);
  uint64_t total = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(position, moves[i])) continue;
    const uint64_t count = Perft(position, int(depth) - 1);
    TakeBackMove(position);
    printf("%s %" PRIu64 "\n", MoveToText(moves[i]), count);
    total += count;
  }
  printf("nodes %" PRIu64 "\n", total);
  return 0;
}
