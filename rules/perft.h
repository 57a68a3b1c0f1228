#pragma once
#include <cstdint>

#include "board/position.h"

// Number of legal move paths of the given depth from the position, where a move is legal when
// ListMoves lists it and PlayMove accepts it. Depth 0 counts the position itself. The position
// is left as it was. Debug builds check PositionFault after every make and take-back.
uint64_t Perft(BoardState& pos, int depth);

// How many moves of ListMoves' all-moves list PlayMove would accept, without making them.
int CountLegalMoves(BoardState& pos);
