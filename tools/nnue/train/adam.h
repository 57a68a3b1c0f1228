// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adam, as the trainer steps it: the threads' gradients summed in thread order (the same sums
// every run for the same thread count), then each weight moved and clipped to its layer's bound.
#include <vector>

#include "tools/nnue/train/model.h"

struct Adam {
  Params m, v;  // the first and second moments
  long step = 0;
  void Resize(int layout);
};

// One step over a batch of n positions whose gradients the threads left in grads; the big
// vectors are updated by as many threads as there are gradients.
void AdamStep(Params& P, Adam& adam, const std::vector<Params>& grads, double n, double lr);
