// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's search: the classic principal-variation alpha-beta (table, null move, check
// extensions) with, on top, pruning on the static evaluation near the horizon, a deeper null
// move with verification, late-move reductions, futility and move-count pruning, exchange-ordered
// moves and a bounded history. Free to change: the full bench signature pins it.

// Below this much own material the null move is not tried: passing may be the only good move.
constexpr int kFullNullMinMaterial = 400;
// Late-move reductions: from this depth, quiet moves after this many legal ones (one more on
// the principal line). The reduction, in 1024ths of a ply, is kLmrBase + ln(depth) ln(moves)
// 1024 / kLmrDivisor, a ply more when the static score is not improving and a ply less on the
// principal line and for killers and counter moves, less again the better the move's history
// (kLmrHistoryDivisor of its quiet score a 1024th).
constexpr int kLmrMinDepth = 3;
constexpr int kLmrMinMoves = 2;
constexpr int kLmrBase = 768;
constexpr double kLmrDivisor = 2.25;
constexpr int kLmrHistoryDivisor = 12;
// From this depth the table's move may be extended as the only good one, when the rest stay
// kSingularMargin a ply below the table's score.
constexpr int kSingularDepth = 6;
constexpr int kSingularMargin = 1;
// Pruning, in the unit of the value tables (a pawn about 20, a rook 210). A node this many
// plies from the horizon, its static score the margin per ply above beta.
constexpr int kReverseFutilityDepth = 6;
constexpr int kReverseFutilityMargin = 35;
// The null move's reduction grows by a ply for each step of the score above beta (two at most);
// from kNullVerifyDepth on a fail high is verified.
constexpr int kNullScoreStep = 80;
constexpr int kNullVerifyDepth = 10;
// Quiet moves are pruned up to this depth once kMoveCountBase + depth^2 moves are tried, and
// up to kFutilityDepth when the static score plus base plus margin per ply stays at alpha.
constexpr int kMoveCountPruneDepth = 4;
constexpr int kMoveCountBase = 3;
constexpr int kFutilityDepth = 3;
constexpr int kFutilityBase = 40;
constexpr int kFutilityMargin = 40;
// And at any depth whose reduced depth is at most kLmrFutilityDepth, by a smaller margin a ply
// of the reduced depth and the move's history.
constexpr int kLmrFutilityDepth = 7;
constexpr int kLmrFutilityBase = 30;
constexpr int kLmrFutilityMargin = 30;

// Fail-soft principal-variation search of the global position to `depth` plies, with the
// table, the pruning above, a null move (unless noNull) and checking moves extended.
int FullAlphaBeta(int alpha, int beta, int depth, int noNull);
