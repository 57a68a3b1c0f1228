// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/worker.h"

#include <cstdlib>
#include <cstring>


SearchWorker mainWorker;
__thread SearchWorker* thisWorker = &mainWorker;
SearchWorker* searchWorkers[kMaxSearchThreads] = {&mainWorker};
int searchWorkerCount = 1;
int helpersSearching;
int helpersStop;

// The seed of the last SeedSearchWorkers, for the helpers made after it: 1 until one is given,
// as the C library's generator starts.
static unsigned workersSeed = 1;
static const bool mainWorkerSeeded = (SeedSearchRandom(mainWorker.random, workersSeed), true);

void SeedSearchRandom(SearchRandom& g, unsigned seed) {
  // The table is filled by the minimal standard generator (16807 x mod 2^31 - 1, done by
  // Schrage's method so that nothing overflows), from seed (0 taken as 1).
  int32_t word = seed ? int32_t(seed) : 1;
  g.table[0] = uint32_t(word);
  for (int i = 1; i < 31; i++) {
    const int32_t hi = word / 127773, lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    g.table[i] = uint32_t(word);
  }
  g.front = 3;
  g.rear = 0;
  for (int i = 0; i < 310; i++) NextSearchRandom(g);
}

int NextSearchRandom(SearchRandom& g) {
  const uint32_t v = g.table[g.front] += g.table[g.rear];
  if (++g.front == 31) g.front = 0;
  if (++g.rear == 31) g.rear = 0;
  return int(v >> 1);
}

// A helper's seed: its own, so that no two threads draw the same noise.
static unsigned HelperSeed(unsigned seed, int index) { return seed + 0x9E3779B9u * unsigned(index); }

void SeedSearchWorkers(unsigned seed) {
  workersSeed = seed;
  for (int i = 0; i < searchWorkerCount; i++)
    SeedSearchRandom(searchWorkers[i]->random, i ? HelperSeed(seed, i) : seed);
}

void SeedSearchRandomness(unsigned seed) {
  srand(seed);
  SeedSearchWorkers(seed);
}

void SeedHelperWorker(SearchWorker& w) { SeedSearchRandom(w.random, HelperSeed(workersSeed, w.index)); }

int64_t HelperNodes() {
  if (!__atomic_load_n(&helpersSearching, __ATOMIC_RELAXED)) return 0;
  int64_t sum = 0;
  for (int i = 1; i < searchWorkerCount; i++) sum += __atomic_load_n(&searchWorkers[i]->publishedNodes, __ATOMIC_RELAXED);
  return sum;
}

void ResetWorkerForSearch(SearchWorker& w, const BoardState& root) {
  if (w.board != &root) *w.board = root;
  w.board->ply = 0;
  memset(w.historyScore, 0, sizeof w.historyScore);
  memset(w.killerMoves, 0, sizeof w.killerMoves);
  ClearFullHistory(w.fullHistory);
  w.selDepth = 0;
  w.rootDepth = w.rootMovesDone = 0;
  w.rootMoveNow = 0;
  w.rootPvLength = 0;
  w.bestMoveChanges = 0;
  w.votedDepth = 0;
}
