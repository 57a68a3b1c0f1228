// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>

#include "board/position.h"
#include "search/full/iterations.h"
#include "search/ordering.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/skill.h"

__thread int searchThreadIndex;

// A helper's stack: the deepest line with its move lists, and the thread's own tables (the
// search state is thread-local, carved from the same mapping), with room to spare.
constexpr size_t kHelperStackBytes = size_t(16) << 20;

struct Helper {
  pthread_t thread;
  int64_t nodes;  // published at each clock poll, read by the main thread (atomically)
};
static Helper helpers[kMaxSearchThreads];
// Helpers alive (threads - 1), and those still searching the current root.
static int helperCount;
static int helpersBusy;
// Bumped to set the helpers searching; quitting ends them. A helper is born knowing the
// generation in force when it was made, so that a search started before it first waits is not
// missed.
static int generation;
static int bornGeneration;
static int quitting;
// Set by the main thread to stop the helpers; read by them at every clock poll.
static int helpersStop;
static int helpersStarted;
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
static void HelperSearch() {
  position = searchRoot;
  position.ply = 0;
  memset(historyScore, 0, sizeof historyScore);
  memset(killerMoves, 0, sizeof killerMoves);
  nodeCount = 0;
  searchAborted = 0;
  selDepth = 0;
  rootDepth = rootMovesDone = 0;
  rootMoveNow = 0;
  searchLimits = SearchLimits{helperMaxDepth, 0, 1, 0, 0};
  rootBestMove = helperFirstMove;
  rootPvLength = 0;
  FullIterations(GetTickCount(), helperMaxDepth);
  __atomic_store_n(&helpers[searchThreadIndex].nodes, nodeCount, __ATOMIC_RELAXED);
}

static void* HelperMain(void* arg) {
  searchThreadIndex = int(reinterpret_cast<intptr_t>(arg));
  int seen = bornGeneration;
  pthread_mutex_lock(&poolLock);
  for (;;) {
    while (!quitting && generation == seen) pthread_cond_wait(&poolWake, &poolLock);
    if (quitting) break;
    seen = generation;
    pthread_mutex_unlock(&poolLock);
    HelperSearch();
    pthread_mutex_lock(&poolLock);
    if (--helpersBusy == 0) pthread_cond_broadcast(&poolIdle);
  }
  pthread_mutex_unlock(&poolLock);
  return nullptr;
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
  for (int i = 1; i <= helperCount; i++) pthread_join(helpers[i].thread, nullptr);
  quitting = 0;
  helperCount = 0;
  bornGeneration = generation;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kHelperStackBytes);
  for (int i = 1; i < count; i++) {
    if (pthread_create(&helpers[i].thread, &attr, HelperMain, reinterpret_cast<void*>(intptr_t(i)))) break;
    helperCount = i;
  }
  pthread_attr_destroy(&attr);
  return helperCount + 1;
}

void StartHelpers(int maxDepth) {
  helpersStarted = 0;
  if (!helperCount || (SkillLimited() && !searchLimits.infinite)) return;
  pthread_mutex_lock(&poolLock);
  for (int i = 1; i <= helperCount; i++) __atomic_store_n(&helpers[i].nodes, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&helpersStop, 0, __ATOMIC_RELAXED);
  helperMaxDepth = maxDepth;
  helperFirstMove = rootBestMove;
  helpersBusy = helperCount;
  generation++;
  pthread_cond_broadcast(&poolWake);
  pthread_mutex_unlock(&poolLock);
  helpersStarted = 1;
}

void StopHelpers() {
  if (!helpersStarted) return;
  __atomic_store_n(&helpersStop, 1, __ATOMIC_RELAXED);
  pthread_mutex_lock(&poolLock);
  while (helpersBusy) pthread_cond_wait(&poolIdle, &poolLock);
  pthread_mutex_unlock(&poolLock);
  nodeCount += HelperNodes();
  helpersStarted = 0;
}

int64_t HelperNodes() {
  if (!helpersStarted) return 0;
  int64_t sum = 0;
  for (int i = 1; i <= helperCount; i++) sum += __atomic_load_n(&helpers[i].nodes, __ATOMIC_RELAXED);
  return sum;
}

// Helper i skips the iterations where (depth + phase) / size is odd, with size and phase from
// row (i - 1) % 20 below: half the helpers one depth out of step with the other half, and the
// others in longer strides, so that the threads' iterations straddle the main thread's.
// clang-format off
static const int kSkipSize[20]  = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
static const int kSkipPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
// clang-format on

bool ThreadSkipsDepth(int depth) {
  if (!searchThreadIndex) return false;
  const int row = (searchThreadIndex - 1) % 20;
  return (depth + kSkipPhase[row]) / kSkipSize[row] % 2 != 0;
}

void PollHelper() {
  __atomic_store_n(&helpers[searchThreadIndex].nodes, nodeCount, __ATOMIC_RELAXED);
  if (__atomic_load_n(&helpersStop, __ATOMIC_RELAXED)) searchAborted = 1;
}
