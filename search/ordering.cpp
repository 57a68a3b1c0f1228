// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ordering.h"

#include "search/worker.h"

// clang-format off
const uint8_t kCaptureValue[24] = {
  0, 0, 0, 0, 0, 0, 0, 0,
  5, 1, 1, 3, 4, 3, 2, 0,  // red:   K A E H R C P
  5, 1, 1, 3, 4, 3, 2, 0,  // black: k a e h r c p
};
// clang-format on

void PushKiller(Move mv) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int* killers = w.killerMoves[pos.ply];
  if (killers[0] != mv) {
    killers[1] = killers[0];
    killers[0] = mv;
  }
}

// Insertion sort on precomputed keys: lists are short and often nearly sorted.
void SortByKeys(int* moves, int* keys, int count) {
  for (int i = 1; i < count; i++) {
    int m = moves[i], k = keys[i], j = i - 1;
    for (; j >= 0 && keys[j] < k; j--) {
      moves[j + 1] = moves[j];
      keys[j + 1] = keys[j];
    }
    moves[j + 1] = m;
    keys[j + 1] = k;
  }
}

void SortByGain(int* moves, int count) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int keys[kMaxMoves];
  for (int i = 0; i < count; i++) keys[i] = CaptureGain(pos, moves[i]);
  SortByKeys(moves, keys, count);
}
