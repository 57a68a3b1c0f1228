#pragma once

constexpr int kNullMinMaterial = 400;
// Late-move reductions (full style): from this depth, quiet moves after this many legal ones.
constexpr int kLmrMinDepth = 3;
constexpr int kLmrMinMoves = 3;

// Fail-soft principal-variation search of the global position to `depth` plies, with the
// table, a null move reduced by two plies (unless noNull), and checking moves extended.
int AlphaBeta(int alpha, int beta, int depth, int noNull);
