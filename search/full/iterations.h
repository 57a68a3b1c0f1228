// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The full style's iterative deepening from the global position, the search's root: one ply
// deeper at a time, from kAspirationDepth on in aspiration windows, up to maxDepth iterations
// or until its time manager ends it (moveTimeLimit stretched or shrunk by how settled the
// search is; moveAbortLimit cuts it). rootBestMove holds the best move of the last finished
// work throughout; start is when the search began.
void FullIterations(uint32_t start, int maxDepth);

// Aspiration windows: from this depth on an iteration is first searched in a window this wide
// either side of the last score, widened (twice as wide each time, towards the side that
// failed) until the score falls inside it, and opened fully after this many failures.
constexpr int kAspirationDepth = 5;
constexpr int kAspirationDelta = 8;
constexpr int kAspirationTries = 4;
