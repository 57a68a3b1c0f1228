// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/evaluate.h"

#include "board/position.h"
#include "search/transposition.h"
#include "search/worker.h"

int StaticScore() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int diff = pos.redSum - pos.blackSum;
  // A set-up board full of rooks would reach the mate range: no static score gets there.
  if (diff > kEvalLimit) diff = kEvalLimit;
  if (diff < -kEvalLimit) diff = -kEvalLimit;
  return (pos.side == kRed ? diff : -diff) + kTempo;
}
