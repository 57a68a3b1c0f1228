// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's helper threads, for a search on more than one core: each helper searches the
// same root as the main thread (the one that calls Think), some iterations skipped so that the
// threads spread over neighbouring depths, with a board, history, killers, line and evaluation
// cache of its own; they share only the transposition table, which is where one thread's work
// speeds up another's. The main thread alone listens, keeps the time, reports and decides the
// move. The classic style, and a weakened skill level, search on the main thread alone.
#include <cstdint>

#include "board/move.h"

constexpr int kMaxSearchThreads = 1024;
// The calling thread: 0 for the main thread, 1 and up for the helpers.
extern __thread int searchThreadIndex;
// The most threads a search takes: the cores this process may run on (its affinity mask, as
// taskset or a container's cpuset sets it, not the machine's count), at most kMaxSearchThreads.
int MaxSearchThreads();
// Makes the helpers a search of count threads needs (or ends those beyond them), clamped to
// 1..MaxSearchThreads(): their stacks and records are had here, so that no search allocates.
// Between searches only. Returns the count in force.
int SetSearchThreads(int count);
int SearchThreads();
// Sets the helpers searching the root in searchRoot (the main thread's rootBestMove first) to
// at most maxDepth iterations, when there are helpers and the search is not a weakened one.
void StartHelpers(int maxDepth);
// Stops the helpers and waits until every one has unwound; their nodes are added to nodeCount.
// Nothing to do when none were started.
void StopHelpers();
// The nodes the running helpers have counted so far (as of their last clock poll).
int64_t HelperNodes();
// Whether the calling thread skips the iteration of depth: never the main thread; each helper
// skips a pattern of its own.
bool ThreadSkipsDepth(int depth);
// A helper's clock poll: publishes its node count, and aborts its search once the main thread
// stops the helpers.
void PollHelper();
