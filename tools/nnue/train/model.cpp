// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/nnue/train/model.h"

#include <cmath>
#include <cstring>

// Turns packed positions into training samples, runs a clipped four-layer net on them in floats,
// and converts its weights to and from the engine's integers. Features and Target fill a Sample,
// Forward leaves each layer's values in an Activations, and Backward reads these back from output
// to input to add to a gradient of the same shape as the weights. Resize must come first, because
// the other functions index the flat, row-major vectors without checks; InitParams and
// ParamsFromNet call it themselves. No state is kept between calls, so the caller owns the
// weights, gradients and samples.
void Params::Resize(int netLayout) {
  layout = netLayout;
  ftW.assign(size_t(NetFeatureCount(layout)) * kNetHidden, 0);
  ftB.assign(kNetHidden, 0);
  l2W.assign(size_t(kNetL2) * kIn, 0);
  l2B.assign(kNetL2, 0);
  l3W.assign(size_t(kNetL3) * kNetL2, 0);
  l3B.assign(kNetL3, 0);
  outW.assign(kNetL3, 0);
  outB.assign(1, 0);
  ftF.assign(layout == kNetKing ? size_t(kNetPieceFeatures) * kNetHidden : 0, 0);
}

// Hands out the member itself, so writes through the reference change the net. k must be 0 to 8,
// and PartClip relies on this same order.
std::vector<float>& Params::Part(int k) {
  std::vector<float>* parts[kCount] = {&ftW, &ftB, &l2W, &l2B, &l3W, &l3B, &outW, &outB, &ftF};
  return *parts[k];
}

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

float PartClip(const Params& P, int k) {
  if (k == 1) return kFtClip;
  if (k == 0 || k == 8) return P.layout == kNetKing ? kFtClip / 2 : kFtClip;
  return kDenseClip;
}

int Features(const PackedPosition& p, int layout, bool mirror, int (*features)[40]) {
  int8_t unpacked[90], grid[90];
  UnpackGrid(p, unpacked);
  // Reverses the file within its row: square 10 (row 1, file 1) goes to 10 - 1 + 8 - 1 = 16, and
  // 13 on the middle file stays put.
  for (int g = 0; g < 90; g++) grid[mirror ? g - g % 9 + 8 - g % 9 : g] = unpacked[g];
  // The first king of each colour in grid order, as the engine finds it.
  int kingGrid[2] = {-1, -1};
  // Running downwards lets the lowest square overwrite the others, so the first king wins. The
  // search uses the mirrored grid, so the views below match the mirrored board; a missing king
  // leaves -1.
  for (int g = 89; g >= 0; g--)
    if (grid[g] == 0 || grid[g] == 7) kingGrid[grid[g] == 7] = g;
  int n = 0;
  const int own = p.side, foe = 1 - p.side;
  const NetView ownView = NetViewOf(layout, own, kingGrid[own]), foeView = NetViewOf(layout, foe, kingGrid[foe]);
  // The cap at 40 matches the width of the features array.
  for (int g = 0; g < 90 && n < 40; g++) {
    if (grid[g] < 0) continue;
    features[0][n] = NetFeature(own, ownView, grid[g], g);
    features[1][n] = NetFeature(foe, foeView, grid[g], g);
    n++;
  }
  return n;
}

float ResultForMover(const PackedPosition& p) {
  const float red = p.result * 0.5f;
  return p.side == kRed ? red : 1.0f - red;
}

float Target(const PackedPosition& p, double lambda, float scale) {
  const float r = ResultForMover(p);
  const int16_t s = PackedScore(p);
  if (s == kNoTrainScore) return r;
  // With lambda 0.75, a score equal to scale and a won game, this gives 0.75 * 0.731 + 0.25 * 1,
  // about 0.798.
  return float(lambda) * Sigmoid(s / scale) + float(1 - lambda) * r;
}

// Entries of s.features past count keep whatever an earlier sample left, so readers must stop at
// count.
void MakeSample(const PackedPosition& p, int layout, bool mirror, double lambda, float scale, Sample& s) {
  s.count = Features(p, layout, mirror, s.features);
  s.target = Target(p, lambda, scale);
}

static inline float Clip01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

void Forward(const Params& P, const Sample& s, Activations& a) {
  for (int v = 0; v < 2; v++) {
    float* acc = a.acc[v];
    // The size is taken from the array a.acc[v]; sizeof acc would be that of a pointer.
    memcpy(acc, P.ftB.data(), sizeof a.acc[v]);
    for (int i = 0; i < s.count; i++) {
      const float* row = &P.ftW[size_t(s.features[v][i]) * kNetHidden];
      for (int j = 0; j < kNetHidden; j++) acc[j] += row[j];
    }
    if (!P.ftF.empty())
      for (int i = 0; i < s.count; i++) {
        // The remainder drops the king bucket and leaves the piece-square index, so every bucket
        // reaches the same shared row.
        const float* row = &P.ftF[size_t(s.features[v][i] % kNetPieceFeatures) * kNetHidden];
        for (int j = 0; j < kNetHidden; j++) acc[j] += row[j];
      }
    // The side to move fills the first half of x and the other side the second, so the next layer
    // can weigh them differently.
    for (int j = 0; j < kNetHidden; j++) a.x[v * kNetHidden + j] = Clip01(acc[j]);
  }
  for (int o = 0; o < kNetL2; o++) {
    const float* w = &P.l2W[size_t(o) * kIn];
    float z = P.l2B[o];
    for (int i = 0; i < kIn; i++) z += w[i] * a.x[i];
    a.z2[o] = z;
    a.h2[o] = Clip01(z);
  }
  for (int o = 0; o < kNetL3; o++) {
    const float* w = &P.l3W[size_t(o) * kNetL2];
    float z = P.l3B[o];
    for (int i = 0; i < kNetL2; i++) z += w[i] * a.h2[i];
    a.z3[o] = z;
    a.h3[o] = Clip01(z);
  }
  float y = P.outB[0];
  for (int i = 0; i < kNetL3; i++) y += P.outW[i] * a.h3[i];
  // y stays a raw sum; callers apply Sigmoid before comparing it with a target.
  a.y = y;
}

// G must already be sized for P's layout and is added to, never cleared, so gradients of several
// samples can be summed.
float Backward(const Params& P, const Sample& s, Params& G) {
  Activations a;
  Forward(P, s, a);
  const float p = Sigmoid(a.y), err = p - s.target;
  // Chain rule through the square and the sigmoid. For y = 0 and target 1, p is 0.5, err -0.5 and
  // dy -0.25, so a step against the gradient raises y.
  const float dy = 2 * err * p * (1 - p);
  G.outB[0] += dy;
  float dz3[kNetL3];
  for (int i = 0; i < kNetL3; i++) {
    G.outW[i] += dy * a.h3[i];
    // A clipped unit is flat outside 0 to 1, so it passes nothing back; the exact ends count as
    // flat too.
    dz3[i] = a.z3[i] > 0 && a.z3[i] < 1 ? dy * P.outW[i] : 0;
  }
  float dh2[kNetL2] = {};
  for (int o = 0; o < kNetL3; o++) {
    if (dz3[o] == 0) continue;
    G.l3B[o] += dz3[o];
    float* g = &G.l3W[size_t(o) * kNetL2];
    const float* w = &P.l3W[size_t(o) * kNetL2];
    for (int i = 0; i < kNetL2; i++) {
      g[i] += dz3[o] * a.h2[i];
      dh2[i] += dz3[o] * w[i];
    }
  }
  float dx[kIn] = {};
  for (int o = 0; o < kNetL2; o++) {
    const float dz = a.z2[o] > 0 && a.z2[o] < 1 ? dh2[o] : 0;
    if (dz == 0) continue;
    G.l2B[o] += dz;
    float* g = &G.l2W[size_t(o) * kIn];
    const float* w = &P.l2W[size_t(o) * kIn];
    for (int i = 0; i < kIn; i++) {
      g[i] += dz * a.x[i];
      dx[i] += dz * w[i];
    }
  }
  for (int v = 0; v < 2; v++) {
    float d[kNetHidden];
    for (int j = 0; j < kNetHidden; j++) {
      const float acc = a.acc[v][j];
      d[j] = acc > 0 && acc < 1 ? dx[v * kNetHidden + j] : 0;
      // Both points of view use the same bias and rows, so their gradients add up in the same
      // places.
      G.ftB[j] += d[j];
    }
    for (int i = 0; i < s.count; i++) {
      float* g = &G.ftW[size_t(s.features[v][i]) * kNetHidden];
      for (int j = 0; j < kNetHidden; j++) g[j] += d[j];
    }
    if (!G.ftF.empty())
      for (int i = 0; i < s.count; i++) {
        float* g = &G.ftF[size_t(s.features[v][i] % kNetPieceFeatures) * kNetHidden];
        for (int j = 0; j < kNetHidden; j++) g[j] += d[j];
      }
  }
  return err * err;
}

double Loss(const Params& P, const std::vector<PackedPosition>& data, size_t begin, size_t end, double lambda,
            float scale) {
  double sum = 0;
  Sample s;
  Activations a;
  for (size_t i = begin; i < end; i++) {
    MakeSample(data[i], P.layout, false, lambda, scale, s);
    Forward(P, s, a);
    const double e = Sigmoid(a.y) - s.target;
    sum += e * e;
  }
  // An empty range gives 0 rather than a division by zero.
  return end > begin ? sum / double(end - begin) : 0;
}

float FitScale(const std::vector<PackedPosition>& data) {
  float best = 100;
  double bestErr = 1e30;
  for (float k = 20; k <= 300; k += 5) {
    double err = 0;
    long n = 0;
    for (size_t i = 0; i < data.size(); i += 7) {
      const int16_t s = PackedScore(data[i]);
      if (s == kNoTrainScore) continue;
      const double e = Sigmoid(s / k) - ResultForMover(data[i]);
      err += e * e;
      n++;
    }
    // The same positions are counted for every k, so the raw sums compare without dividing by n,
    // and data with no scores returns the default 100 on the first pass.
    if (n == 0) return best;
    if (err < bestErr) bestErr = err, best = k;
  }
  return best;
}

void InitParams(Params& P, uint64_t seed, int layout) {
  P.Resize(layout);
  uint64_t rng = seed;
  // The shift keeps 53 bits, which a double holds exactly; they are scaled to 0..1 and then to
  // -bound..bound. Draws come in sequence, so reordering the loops below changes the net a seed
  // gives.
  auto uniform = [&](float bound) { return float((SplitMix(rng) >> 11) * (1.0 / 9007199254740992.0) * 2 - 1) * bound; };
  // A king net's buckets start at 0 and its shared rows where a plain net's rows start.
  for (float& w : layout == kNetKing ? P.ftF : P.ftW) w = uniform(0.05f);
  for (float& b : P.ftB) b = 0.25f;
  // A uniform draw within b has variance b * b / 3, here 1 / kIn, so the sum over kIn inputs does
  // not grow with their number.
  for (float& w : P.l2W) w = uniform(std::sqrt(3.0f / kIn));
  for (float& b : P.l2B) b = 0.1f;
  for (float& w : P.l3W) w = uniform(std::sqrt(3.0f / kNetL2));
  for (float& b : P.l3B) b = 0.1f;
  for (float& w : P.outW) w = uniform(std::sqrt(3.0f / kNetL3));
}

bool ParamsFromNet(const Net& net, int layout, Params& P) {
  if (net.layout == kNetKing && layout != kNetKing) return false;
  P.Resize(layout);
  const float a = kNetActMax, w = kNetWeightOne;
  for (int j = 0; j < kNetHidden; j++) P.ftB[j] = net.ftBias[j] / a;
  // A king net's rows already include the shared part, so they go to ftW and ftF stays 0.
  std::vector<float>& rows = net.layout == layout ? P.ftW : P.ftF;
  for (int f = 0; f < NetFeatureCount(net.layout); f++)
    for (int j = 0; j < kNetHidden; j++) rows[size_t(f) * kNetHidden + j] = net.ftWeights[f][j] / a;
  for (int o = 0; o < kNetL2; o++) {
    for (int i = 0; i < kIn; i++) P.l2W[size_t(o) * kIn + i] = net.l2Weights[o][i] / w;
    // A bias is added to products of an activation and a weight, so it carries both scales.
    P.l2B[o] = float(net.l2Bias[o] / double(a * w));
  }
  for (int o = 0; o < kNetL3; o++) {
    for (int i = 0; i < kNetL2; i++) P.l3W[size_t(o) * kNetL2 + i] = net.l3Weights[o][i] / w;
    P.l3B[o] = float(net.l3Bias[o] / double(a * w));
  }
  for (int i = 0; i < kNetL3; i++) P.outW[i] = net.outWeights[i] / w;
  P.outB[0] = float(net.outBias / double(a * w));
  return true;
}

template <typename T>
static T Round(float v, float lo, float hi) {
  const float c = v < lo ? lo : v > hi ? hi : v;
  return T(std::lround(c));
}

void Quantize(const Params& P, float scale, Net& net) {
  const float a = kNetActMax, w = kNetWeightOne;
  for (int j = 0; j < kNetHidden; j++) net.ftBias[j] = Round<int16_t>(P.ftB[j] * a, -32767, 32767);
  net.layout = P.layout;
  const int features = NetFeatureCount(P.layout);
  for (int f = 0; f < kNetMostFeatures; f++)
    for (int j = 0; j < kNetHidden; j++) {
      // Rows beyond the layout's features are zeroed, so nothing from the net's earlier contents
      // remains.
      if (f >= features) {
        net.ftWeights[f][j] = 0;
        continue;
      }
      // Summing before rounding rounds once: at 255 for 1.0, two parts of 0.002 give 1.02 and so
      // 1, where rounding each would give 2.
      const float shared = P.ftF.empty() ? 0 : P.ftF[size_t(f % kNetPieceFeatures) * kNetHidden + j];
      net.ftWeights[f][j] = Round<int16_t>((P.ftW[size_t(f) * kNetHidden + j] + shared) * a, -32767, 32767);
    }
  for (int o = 0; o < kNetL2; o++) {
    for (int i = 0; i < kIn; i++) net.l2Weights[o][i] = Round<int16_t>(P.l2W[size_t(o) * kIn + i] * w, -32767, 32767);
    net.l2Bias[o] = Round<int32_t>(P.l2B[o] * a * w, -1e9f, 1e9f);
  }
  for (int o = 0; o < kNetL3; o++) {
    for (int i = 0; i < kNetL2; i++)
      net.l3Weights[o][i] = Round<int16_t>(P.l3W[size_t(o) * kNetL2 + i] * w, -32767, 32767);
    net.l3Bias[o] = Round<int32_t>(P.l3B[o] * a * w, -1e9f, 1e9f);
  }
  for (int i = 0; i < kNetL3; i++) net.outWeights[i] = Round<int16_t>(P.outW[i] * w, -32767, 32767);
  net.outBias = Round<int32_t>(P.outB[0] * a * w, -1e9f, 1e9f);
  // Stored in sixteenths, so a scale of 100 becomes 1600.
  net.scoreScale = int32_t(std::lround(scale * 16));
}
