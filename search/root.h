#pragma once
#include <cstdint>

#include "board/move.h"

extern Move rootBestMove;
extern int32_t nodeCount;
extern int postEnabled;
extern uint32_t moveTimeLimit;

// Milliseconds since some fixed moment, wrapping at 32 bits; only differences are used.
uint32_t GetTickCount();

// Chooses a move for the side to move, makes it on the global position and returns its text
// (MoveToText's buffer); null when the side to move has no legal move.
const char* ThinkMove();
// ThinkMove deepening to at most maxDepth iterations; the bench uses it with a fixed depth.
const char* ThinkMoveToDepth(int maxDepth);
// The post line printed after an iteration, formatted into buf.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int nodes, const char* move);
