// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The classic style's iterative deepening from the global position, the search's root: one ply
// deeper at a time, each iteration over the whole window, up to maxDepth iterations or until
// an iteration ends past moveTimeLimit (the time is checked between iterations only).
// rootBestMove holds the best move of the last finished work throughout; start is when the
// search began.
void ClassicIterations(uint32_t start, int maxDepth);
