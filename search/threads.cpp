// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "search/full/iterations.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/transposition.h"

// A helper's stack: the deepest line with its move lists, with room to spare (its tables are in
// its worker).
constexpr size_t kHelperStackBytes = size_t(16) << 20;

static pthread_t helperThreads[kMaxSearchThreads];
// Helpers alive (threads - 1), and those still searching the current root.
static int helperCount;
static int helpersBusy;
// Bumped to set the helpers searching; quitting ends them. A helper is born knowing the
// generation in force when it was made, so that a search started before it first waits is not
// missed.
static int generation;
static int bornGeneration;
static int quitting;
static int helperMaxDepth;
static Move helperFirstMove;
static pthread_mutex_t poolLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t poolWake = PTHREAD_COND_INITIALIZER;
static pthread_cond_t poolIdle = PTHREAD_COND_INITIALIZER;

int MaxSearchThreads() {
  // More threads than the cores the process may use only take turns on them. A mask too
  // large for cpu_set_t (over 1024 cores) fails: the machine's count stands in.
  cpu_set_t mask;
  const long cores = sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : sysconf(_SC_NPROCESSORS_ONLN);
  return cores < 1 ? 1 : cores > kMaxSearchThreads ? kMaxSearchThreads : int(cores);
}

int SearchThreads() { return helperCount + 1; }

// One search of a helper: the main thread's root, fresh tables, no limit but the main thread.
static void HelperSearch(SearchWorker& w) {
  ResetWorkerForSearch(w, searchRoot);
  w.nodeCount = 0;
  w.searchAborted = 0;
  w.searchLimits = SearchLimits{helperMaxDepth, 0, 1, 0, 0};
  w.rootBestMove = helperFirstMove;
  FullIterations(GetTickCount(), helperMaxDepth);
  __atomic_store_n(&w.publishedNodes, w.nodeCount, __ATOMIC_RELAXED);
}

static void* HelperMain(void* arg) {
  thisWorker = static_cast<SearchWorker*>(arg);
  int seen = bornGeneration;
  pthread_mutex_lock(&poolLock);
  for (;;) {
    while (!quitting && generation == seen) pthread_cond_wait(&poolWake, &poolLock);
    if (quitting) break;
    seen = generation;
    pthread_mutex_unlock(&poolLock);
    HelperSearch(*thisWorker);
    pthread_mutex_lock(&poolLock);
    if (--helpersBusy == 0) pthread_cond_broadcast(&poolIdle);
  }
  pthread_mutex_unlock(&poolLock);
  return nullptr;
}

// Workers are made with the C library's aligned allocation and placed in it, rather than by the
// aligned operator new: those two calls were all the engine took from the C++ runtime, and the
// engine that links none starts sooner.
static SearchWorker* NewWorker() {
  void* memory = nullptr;
  if (posix_memalign(&memory, alignof(SearchWorker), sizeof(SearchWorker))) return nullptr;
  return new (memory) SearchWorker();
}

static void FreeWorker(SearchWorker* w) {
  w->~SearchWorker();
  free(w);
}

int SetSearchThreads(int count) {
  const int max = MaxSearchThreads();
  count = count < 1 ? 1 : count > max ? max : count;
  if (count - 1 == helperCount) return count;
  // End them all, then make as many as wanted: a rare action, done plainly.
  pthread_mutex_lock(&poolLock);
  quitting = 1;
  pthread_cond_broadcast(&poolWake);
  pthread_mutex_unlock(&poolLock);
  for (int i = 1; i <= helperCount; i++) pthread_join(helperThreads[i], nullptr);
  for (int i = 1; i < searchWorkerCount; i++) FreeWorker(searchWorkers[i]);
  searchWorkerCount = 1;
  quitting = 0;
  helperCount = 0;
  bornGeneration = generation;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kHelperStackBytes);
  for (int i = 1; i < count; i++) {
    SearchWorker* w = NewWorker();
    if (!w) break;
    w->index = i;
    w->board = &w->ownBoard;
    SeedHelperWorker(*w);
    if (pthread_create(&helperThreads[i], &attr, HelperMain, w)) {
      FreeWorker(w);
      break;
    }
    searchWorkers[i] = w;
    searchWorkerCount = i + 1;
    helperCount = i;
  }
  pthread_attr_destroy(&attr);
  return helperCount + 1;
}

void StartHelpers(int maxDepth) {
  if (!helperCount || (SkillLimited() && !mainWorker.searchLimits.infinite)) return;
  pthread_mutex_lock(&poolLock);
  for (int i = 1; i <= helperCount; i++) __atomic_store_n(&searchWorkers[i]->publishedNodes, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&helpersStop, 0, __ATOMIC_RELAXED);
  helperMaxDepth = maxDepth;
  helperFirstMove = mainWorker.rootBestMove;
  helpersBusy = helperCount;
  generation++;
  pthread_cond_broadcast(&poolWake);
  pthread_mutex_unlock(&poolLock);
  __atomic_store_n(&helpersSearching, 1, __ATOMIC_RELAXED);
}

bool StopHelpers() {
  if (!__atomic_load_n(&helpersSearching, __ATOMIC_RELAXED)) return false;
  __atomic_store_n(&helpersStop, 1, __ATOMIC_RELAXED);
  pthread_mutex_lock(&poolLock);
  while (helpersBusy) pthread_cond_wait(&poolIdle, &poolLock);
  pthread_mutex_unlock(&poolLock);
  mainWorker.nodeCount += HelperNodes();
  __atomic_store_n(&helpersSearching, 0, __ATOMIC_RELAXED);
  return true;
}

void VoteOnBestMove() {
  SearchWorker& main = mainWorker;
  if (!main.votedDepth || main.votedMove != main.rootBestMove || main.votedScore >= kMateBound) return;
  int minScore = kMateScore;
  for (int i = 0; i < searchWorkerCount; i++) {
    const SearchWorker& w = *searchWorkers[i];
    if (w.votedDepth && w.votedScore < minScore) minScore = w.votedScore;
  }
  int64_t bestVotes = -1;
  const SearchWorker* winner = &main;
  for (int i = 0; i < searchWorkerCount; i++) {
    const SearchWorker& w = *searchWorkers[i];
    if (!w.votedDepth || Excluded(w.votedMove)) continue;
    int64_t votes = 0;
    for (int j = 0; j < searchWorkerCount; j++) {
      const SearchWorker& v = *searchWorkers[j];
      if (v.votedDepth && v.votedMove == w.votedMove) votes += int64_t(v.votedScore - minScore + kVoteMargin) * v.votedDepth;
    }
    // Ties go to the thread met first, the main thread before the helpers.
    if (votes > bestVotes) bestVotes = votes, winner = &w;
  }
  if (winner == &main || winner->votedMove == main.rootBestMove) return;
  main.rootBestMove = winner->votedMove;
  main.rootPvLength = winner->votedPvLength;
  for (int i = 0; i < winner->votedPvLength; i++) main.rootPv[i] = winner->votedPv[i];
  // The main thread's vote now names the winner's iteration, for the search's last report.
  main.votedDepth = winner->votedDepth;
  main.votedScore = winner->votedScore;
  main.votedMove = winner->votedMove;
  main.votedPvLength = winner->votedPvLength;
  for (int i = 0; i < winner->votedPvLength; i++) main.votedPv[i] = winner->votedPv[i];
}
