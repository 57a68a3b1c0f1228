// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A search worker: everything one search thread searches with. Its board (the main thread's is
// the game's own position, a helper's a copy of the root), its limits and node count, the line
// it is building, its history and killers, its evaluation and net caches and a random generator
// of its own. The thread pool (search/threads.h) owns one per thread; worker 0 is the main
// thread's, the one that listens, reports and plays the move. Nothing in a worker is shared, so
// a thread reads and writes its own without locks; the table is the one thing threads share.
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
#include "search/full/nnue/accumulator.h"
#include "search/history.h"

// Limits of the next search.
struct SearchLimits {
  int depth;      // iterations at most, 1..kMaxPly
  int64_t nodes;  // stop and play once about this many nodes are searched; 0: no limit
  int infinite;   // no time limit and no end of its own: runs until stopped (analysis)
  int ponder;     // pondering: as infinite until PonderHit turns the time limit on
  int mate;       // a mate in this many moves or fewer ends the search (the full style); 0: none
};

// The full style's evaluation cache (search/full/evaluate.cpp): scores already worked out, red's,
// by position, for the capture searches of successive iterations meet the same positions again
// and again. Two key words confirm an entry, so a score is the position's own (an empty entry
// would need both words 0).
struct EvalCacheEntry {
  uint32_t slotKey, guard;
  int32_t score;
};
constexpr int kEvalCacheSize = 1 << 15;

// A worker's own random numbers: the additive feedback generator the C library's rand() uses on
// glibc (31 words, taps 3 and 31, the first 310 outputs dropped), so that a worker seeded as
// srand was gives the numbers rand() gave, without sharing its state with any other thread.
struct SearchRandom {
  uint32_t table[31];
  int front, rear;
};
void SeedSearchRandom(SearchRandom& random, unsigned seed);
// 0..2^31 - 1.
int NextSearchRandom(SearchRandom& random);

struct SearchWorker {
  int index;          // 0: the main thread; 1 and up: the helpers
  BoardState* board = &position;  // the board it searches: worker 0's is the global position
  // 64 bits: an analysis runs for hours. Once the helpers stop, worker 0's count takes in theirs.
  int64_t nodeCount;
  // A helper's count as of its last clock poll, read by the main thread (atomically).
  int64_t publishedNodes;
  // The node count at which the search stops: searchLimits.nodes while armed with one,
  // otherwise never. Helpers never stop on it (the main thread counts theirs).
  int64_t nodeStop = INT64_MAX;
  // Set once the search must end (see SearchAborted, search_state.h).
  int searchAborted;
  // Helpers search without limits until the main thread stops them.
  SearchLimits searchLimits = {kMaxPly, 0, 0, 0, 0};
  // Progress at the root, for status lines: the iteration, how many of the root moves it has
  // searched and the one being searched; the deepest ply any node reached.
  int rootDepth, rootMovesDone;
  Move rootMoveNow;
  int selDepth;
  // Principal variation: row p holds the best line found from the node at ply p, pvLength[p]
  // moves long. Every node clears its row on entry and sets it when a move raises alpha.
  uint16_t pvMoves[kMaxPly + 1][kMaxPly + 1];
  int pvLength[kMaxPly + 1];
  // The best move of the finished work and the line expected after the root, rootBestMove first
  // (empty until the first move of the search is scored); worker 0's are the ones played.
  Move rootBestMove;
  Move rootPv[kMaxPly];
  int rootPvLength;
  // Move ordering (search/ordering.h), cleared before each search.
  int historyScore[65536];
  int killerMoves[kMaxPly][2];
  // The full style's continuation and capture histories, counter moves and path (cleared
  // before each search too).
  FullHistory fullHistory;
  // The full style's: times rootBestMove changed in the running iteration, for its time
  // manager; the move limit's count at each ply of the path searched (search/full/rules.cpp).
  int bestMoveChanges;
  int limitCount[kMaxPly + 1];
  // The last iteration this worker finished, for the threads' vote on the move: its depth
  // (0: none yet in this search), score, move and line.
  int votedDepth, votedScore, votedPvLength;
  Move votedMove;
  Move votedPv[kMaxPly];
  // The full style's root noise and a helper's ordering noise draw from here.
  SearchRandom random;
  NetCaches net;
  EvalCacheEntry evalCache[kEvalCacheSize];
  // A helper's board (worker 0 searches the global position).
  BoardState ownBoard;
};

// The main thread's worker, there from the start; the pool adds the helpers' (search/threads.h).
extern SearchWorker mainWorker;
// The worker of the calling thread: a helper sets its own as it starts, any other thread is the
// main thread's.
extern __thread SearchWorker* thisWorker;
inline SearchWorker& ThisWorker() { return *thisWorker; }

// Every worker the pool has made, worker 0 first; the count includes it.
constexpr int kMaxSearchThreads = 1024;
extern SearchWorker* searchWorkers[kMaxSearchThreads];
extern int searchWorkerCount;
// Set while helpers search the current root; helpersStop is set by the main thread to stop
// them and read by each at its clock polls (both atomically).
extern int helpersSearching;
extern int helpersStop;
// The nodes the running helpers have counted so far (as of their last clock poll).
int64_t HelperNodes();

// Readies w for a new search of root: its board (a helper's becomes a copy of it; worker 0
// already stands there), history, killers, line, progress and vote. The node count, limits and
// abort flag are the caller's to set.
void ResetWorkerForSearch(SearchWorker& w, const BoardState& root);
// Seeds every worker's generator: worker 0 with seed itself, a helper with a seed of its own
// drawn from it (so worker 0 draws what rand() draws after srand(seed)).
void SeedSearchWorkers(unsigned seed);
// Seeds a helper just made from the last seed given.
void SeedHelperWorker(SearchWorker& w);
// Seeds all the randomness a search draws on: the C library's generator (the classic style's
// root noise and the book's choice) and every worker's.
void SeedSearchRandomness(unsigned seed);
