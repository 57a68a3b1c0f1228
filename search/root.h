#pragma once
#include <cstdint>

#include "board/move.h"

extern Move rootBestMove;
extern int32_t nodeCount;
extern int postEnabled;
extern uint32_t moveTimeLimit;

// Chooses a move for the side to move, makes it on the global position and returns its text
// (MoveToText's buffer); null when the side to move has no legal move.
const char* ThinkMove();
