#pragma once
// The static evaluation the search stands on, for the side to move. The classic style judges by
// the incrementally kept piece-square sums alone (StaticScore); the full style calls
// EvaluateFull, which may look at the whole board.
#include "search/quiesce.h"
#include "search/search_state.h"

// The full style's evaluation of the current position, for the side to move.
int EvaluateFull();

inline int Evaluate() { return searchStyle == kStyleFull ? EvaluateFull() : StaticScore(); }

// How far the full evaluation's terms may take a score from the piece-square sums, in all but
// freak positions.
constexpr int kLazyMargin = 60;
// EvaluateFull when it can matter against the window [alpha, beta]; when the piece-square score
// lies more than kLazyMargin outside it, that score moved kLazyMargin toward the window: a bound
// that still fails the same way.
int EvaluateFullWithin(int alpha, int beta);
inline int EvaluateWithin(int alpha, int beta) {
  return searchStyle == kStyleFull ? EvaluateFullWithin(alpha, beta) : StaticScore();
}
