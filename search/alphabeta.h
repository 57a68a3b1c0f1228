#pragma once

constexpr int kNullMinMaterial = 400;

// Fail-soft principal-variation search of the global position to `depth` plies, with the
// table, a null move reduced by two plies (unless noNull), and checking moves extended.
int AlphaBeta(int alpha, int beta, int depth, int noNull);
