// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread pool: the full style's helper threads, for a search on more than one core. Each
// helper owns a search worker (search/worker.h) and searches the same root as the main thread
// (the one that calls Think, worker 0), iteration by iteration as the main thread does, told
// apart only by the noise each draws from its own generator at the root and by the timing of
// what they find in the table they share; the table is the only thing they share, and it is
// where one thread's work speeds up another's. The main thread alone listens, keeps the time, reports and decides
// the move. The classic style, and a weakened skill level, search on the main thread alone.
#include <cstdint>

#include "board/move.h"
#include "search/worker.h"

// The most threads a search takes: the cores this process may run on (its affinity mask, as
// taskset or a container's cpuset sets it, not the machine's count), at most kMaxSearchThreads.
int MaxSearchThreads();
// Makes the helpers a search of count threads needs (or ends those beyond them), clamped to
// 1..MaxSearchThreads(): their workers and stacks are had here, so that no search allocates.
// Between searches only. Returns the count in force.
int SetSearchThreads(int count);
int SearchThreads();
// Sets the helpers searching the root in searchRoot (the main thread's rootBestMove first) to
// at most maxDepth iterations, when there are helpers and the search is not a weakened one.
void StartHelpers(int maxDepth);
// Stops the helpers and waits until every one has unwound; their nodes are added to worker 0's.
// Nothing to do when none were started: false then.
bool StopHelpers();
// Once the helpers have stopped: the threads vote on the move. Each thread's last finished
// iteration gives its move (score - the lowest score + kVoteMargin) x depth votes, so deeper and
// higher-scoring lines weigh more; worker 0's rootBestMove and line become those of the thread
// whose move has most votes. The main thread's own choice stands when it found its move in an
// iteration it did not finish, or a mate.
void VoteOnBestMove();
constexpr int kVoteMargin = 4;
