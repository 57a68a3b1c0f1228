// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The evaluation net in floating point, as the trainer fits it: the same layers as the engine's
// integer net (search/full/nnue/net.h), its forward pass, its gradient, its first weights and its
// rounding to the engine's integers.
#include <cstdint>
#include <vector>

#include "search/full/nnue/net.h"
#include "tools/nnue/training_data.h"

// The trainer's one generator: every shuffle, coin and first weight comes from it.
inline uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr int kIn = 2 * kNetHidden;
// Bounds that keep the rounded net inside its integers: 33 rows of the first layer within int16
// at 255 for 1.0, the dense layers' int32 sums far from overflow. Under the king layout a row is
// the sum of its bucket's weight and its piece's shared one, each held to half the bound.
constexpr float kFtClip = 3.0f, kDenseClip = 4.0f;

// Weights and biases, layer by layer; also the shape of a gradient and of Adam's two moments.
// Under the king layout ftW holds every bucket's rows and ftF one shared row a piece on its
// square, added to that feature's row in every bucket (so that what the buckets have in common
// is learnt from all the positions); the engine's net gets the sums. ftF is empty for the plain
// layout.
struct Params {
  int layout = kNetPlain;
  std::vector<float> ftW, ftB, l2W, l2B, l3W, l3B, outW, outB, ftF;
  void Resize(int netLayout);
  static constexpr int kCount = 9;
  // The k-th of the nine vectors, in the order above (0, 1 and 8 are the first layer).
  std::vector<float>& Part(int k);
  const std::vector<float>& Part(int k) const { return const_cast<Params*>(this)->Part(k); }
};

// One training position as the net sees it: its features from both points of view and its target.
struct Sample {
  int features[2][40];  // side to move's point of view, the other's
  int count;
  float target;
};

struct Activations {
  float acc[2][kNetHidden];
  float x[kIn], z2[kNetL2], h2[kNetL2], z3[kNetL3], h3[kNetL3], y;
};

float Sigmoid(float x);

// The features of p from both points of view under the layout, the board mirrored left to right
// when asked; returns their count.
int Features(const PackedPosition& p, int layout, bool mirror, int (*features)[40]);

// The game's result for the side to move: 1 won, 0.5 drawn, 0 lost.
float ResultForMover(const PackedPosition& p);

// lambda * sigmoid(score / scale) + (1 - lambda) * result, or the result alone without a score.
float Target(const PackedPosition& p, double lambda, float scale);

void MakeSample(const PackedPosition& p, int layout, bool mirror, double lambda, float scale, Sample& s);

void Forward(const Params& P, const Sample& s, Activations& a);

// Adds the gradient of the sample's squared error to G; returns the error.
float Backward(const Params& P, const Sample& s, Params& G);

// Mean squared error over data[begin, end), unmirrored.
double Loss(const Params& P, const std::vector<PackedPosition>& data, size_t begin, size_t end, double lambda,
            float scale);

// K minimizing the squared error of sigmoid(score / K) against the results (every 7th position).
float FitScale(const std::vector<PackedPosition>& data);

// The bound of part k's weights.
float PartClip(const Params& P, int k);

// The first weights of a net of the layout, drawn from the seed; biases start where the clipped
// units pass gradients. A king net starts with its buckets alike.
void InitParams(Params& P, uint64_t seed, int layout);

// P as the engine's net is, for training to go on from it under the layout (a plain net starts a
// king net as its shared rows, its buckets 0): the same net, rounded again. False when a king
// net would start a plain one.
bool ParamsFromNet(const Net& net, int layout, Params& P);

// Rounds P to the engine's integer net, with the score scale it was trained at.
void Quantize(const Params& P, float scale, Net& net);
