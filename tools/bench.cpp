// bench [DEPTH]: searches a fixed set of positions to a fixed depth with cleared tables and a
// fixed random seed. The total node count is the search's signature: it changes only when the
// search's behaviour does.
#include <cstdio>
#include <cstdlib>

#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/fen_reader.h"
#include "search/root.h"

static const char* const kBenchPositions[] = {
    "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w",          // start
    "r1eakaer1/9/2h1c1h2/p3p1p1p/2p6/9/P1P1P1PcP/1CH1C1H2/3R5/2EAKAER1 w",    // opening
    "4kae2/4a4/1c2e1h2/p1p1h1p1p/9/2P6/P3P1P1P/1r2E4/4A1C2/RHEAK2H1 w",       // opening, rook in
    "4kae2/3ha4/4ec2h/p5p2/4r4/P1C3P2/8P/H2AE1H2/4A4/2E1K2R1 w",              // middlegame
    "2eakac2/6RC1/1C1he4/2H1p3p/p4h3/2P4r1/P3P3P/4E4/9/3AKAE2 b",             // middlegame, attack
    "3k1a3/4a4/5h1c1/p4R3/2P6/3rC4/4P1c2/3HE2C1/4A4/2EAK4 w",                 // middlegame, sharp
    "C3kae2/2c1a4/1c2e4/4H1h2/8p/2C6/4P4/4E4/4A4/4KAE2 w",                    // late middlegame
    "3aka3/9/9/9/9/9/4P4/9/9/3K1R3 w",                                        // endgame
    "3ak4/9/9/9/9/9/9/2h1R4/9/3K5 b",                                         // black in check
    "2e1k4/4a4/4e4/p8/9/6P2/P8/4E4/4A4/3K1AE2 w",                            // pawn endgame
};

int main(int argc, char** argv) {
  int depth = argc > 1 ? atoi(argv[1]) : 7;
  if (depth < 1 || depth > kMaxPly) {
    fprintf(stderr, "usage: bench [DEPTH 1..%d]\n", kMaxPly);
    return 2;
  }
  BuildKeyTables();
  BookCount = 0;
  postEnabled = 0;
  moveTimeLimit = 0xFFFFFFFFu;
  int64_t totalNodes = 0;
  uint32_t totalMs = 0;
  for (const char* fen : kBenchPositions) {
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
