#pragma once
#include <cstdint>

#include "board/move.h"
#include "search/search_state.h"

// The best move of the search's finished work, and the one played.
extern Move rootBestMove;
// Print a line after each iteration.
extern int postEnabled;

// Chooses a move for the side to move within moveTimeLimit, makes it on the global position and
// returns its text (MoveToText's buffer); null when the side to move has no legal move.
const char* ThinkMove();
// ThinkMove deepening to at most maxDepth iterations; the bench uses it with a fixed depth.
const char* ThinkMoveToDepth(int maxDepth);
// The post line printed after an iteration, formatted into buf.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int nodes, const char* move);
