// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/nnue/train/adam.h"

#include <algorithm>
#include <cmath>
#include <thread>

// AdamStep pairs moments and weights by part and index, so both take the weights' layout.
void Adam::Resize(int layout) {
  m.Resize(layout);
  v.Resize(layout);
}

void AdamStep(Params& P, Adam& adam, const std::vector<Params>& grads, double n, double lr) {
  const double beta1 = 0.9, beta2 = 0.999;
  adam.step++;
  // The count is raised first, since 0 would make both divisors 0. At step 1 they are 0.1 and
  // 0.001, which scales m and v back to g and g * g: a first move of about lr.
  const double c1 = 1 - std::pow(beta1, double(adam.step)), c2 = 1 - std::pow(beta2, double(adam.step));
  const int nThreads = int(grads.size());
  for (int k = 0; k < Params::kCount; k++) {
    std::vector<float>& p = P.Part(k);
    std::vector<float>& m = adam.m.Part(k);
    std::vector<float>& v = adam.v.Part(k);
    const float clip = PartClip(P, k);
    const size_t size = p.size();
    auto update = [&](size_t lo, size_t hi) {
      for (size_t i = lo; i < hi; i++) {
        float g = 0;
        for (int t = 0; t < nThreads; t++) g += grads[size_t(t)].Part(k)[i];
        g = float(g / n);
        m[i] = float(beta1 * m[i] + (1 - beta1) * g);
        v[i] = float(beta2 * v[i] + (1 - beta2) * g * g);
        float w = p[i] - float(lr * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8));
        p[i] = w < -clip ? -clip : w > clip ? clip : w;
      }
    };
    if (size < 100000) {
      update(0, size);
    } else {
      std::vector<std::thread> parts;
      // Rounded up to cover every weight: 100000 over 3 threads gives 33334, 33334, 33332. The
      // ranges are disjoint, so no lock is needed.
      const size_t chunk = (size + size_t(nThreads) - 1) / size_t(nThreads);
      for (int t = 0; t < nThreads; t++)
        parts.emplace_back(update, std::min(size, size_t(t) * chunk), std::min(size, size_t(t + 1) * chunk));
      // Joined within the pass because update holds references to its locals.
      for (std::thread& th : parts) th.join();
    }
  }
}
