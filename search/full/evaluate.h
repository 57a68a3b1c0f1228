// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's static evaluation, for the side to move: the piece-square sums the classic
// style judges by (StaticScore), plus the terms of eval_terms.h weighted by eval_weights.h,
// which may look at the whole board.

// The full style's evaluation of the current position, for the side to move.
int EvaluateFull();

// How far the evaluation's terms may take a score from the piece-square sums, in all but freak
// positions.
constexpr int kLazyMargin = 60;
// EvaluateFull when it can matter against the window [alpha, beta]; when the piece-square score
// lies more than kLazyMargin outside it, that score moved kLazyMargin toward the window: a bound
// that still fails the same way.
int EvaluateFullWithin(int alpha, int beta);
