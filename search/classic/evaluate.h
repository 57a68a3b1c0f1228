// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic style's static score: the incrementally kept piece-square sums alone. The full
// style's evaluation starts from it too.

#include "board/position.h"
#include "search/transposition.h"
#include "search/worker.h"

// The bonus for having the move.
constexpr int kTempo = 3;

// Value sum of the side to move minus the other side's, plus a bonus for having the move.
// Inline: the capture search asks for it at nearly every node, and a call (with the worker
// looked up again) cost Classic 1% of its instructions.
inline int StaticScore() {
  const BoardState& pos = *ThisWorker().board;
  int diff = pos.redSum - pos.blackSum;
  // A set-up board full of rooks would reach the mate range: no static score gets there.
  if (diff > kEvalLimit) diff = kEvalLimit;
  if (diff < -kEvalLimit) diff = -kEvalLimit;
  return (pos.side == kRed ? diff : -diff) + kTempo;
}
