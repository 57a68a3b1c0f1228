// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "board/position.h"
// CountLegalMoves, which perft's last ply uses, lives with the legality code.
#include "rules/legality.h"

// Number of legal move paths of the given depth from the position, where a move is legal when
// ListMoves lists it and PlayMove accepts it. Depth 0 counts the position itself. The position
// is left as it was. Debug builds check PositionFault after every make and take-back.
uint64_t Perft(BoardState& pos, int depth);
