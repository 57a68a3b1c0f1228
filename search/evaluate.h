#pragma once
// The static evaluation the search stands on, for the side to move. The classic style judges by
// the incrementally kept piece-square sums alone (StaticScore); the full style calls
// EvaluateFull, which may look at the whole board.
#include "search/quiesce.h"
#include "search/search_state.h"

// The full style's evaluation of the current position, for the side to move.
int EvaluateFull();

inline int Evaluate() { return searchStyle == kStyleFull ? EvaluateFull() : StaticScore(); }
