// SPDX-License-Identifier: GPL-3.0-or-later
// train: the full style's evaluation net from training positions (tools/training_data.h).
//
//   train --out NET [--epochs E] [--batch B] [--lr LR] [--threads T] [--seed S] [--lambda L]
//         [--validation N] [--scale K] FILE...
//
// The net (search/full/nnue/net.h) is trained in floating point with Adam on the squared error
// between sigmoid(output) and the target lambda * sigmoid(score / K) + (1 - lambda) * result,
// both for the side to move (positions without a score: the result alone); K, the search units
// of one logit, is fitted to the scored positions' results unless given. Each position is seen
// as it is or mirrored left to right, by a coin of the seeded generator. The first N positions
// of the shuffled data (default 1%) are held out for validation. The run is the same for the
// same data, seed and thread count. At the end the net is rounded to integers, written to NET,
// read back through the engine's loader, and the engine's scores are compared with the float
// model's on the held-out positions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/nnue/net.h"
#include "training_data.h"

namespace {

// Option values as given on the command line. main treats a scale of 0 or less as a request to fit
// it, and validationShare is a fraction of all positions, not a count.
struct Options {
  std::string out;
  std::vector<std::string> inputs;
  int epochs = 20, batch = 16384, threads = 1;
  double lr = 1e-3, lambda = 0.7, scale = 0, validationShare = 0.01;
  uint64_t seed = 1;
};

// Advances the caller's state by a fixed step and returns a mix of it, so a sequence depends only
// on its starting seed. Calls that share a state variable also share one sequence: adding or
// moving a draw changes all later ones.
uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr int kIn = 2 * kNetHidden;
// Bounds that keep the rounded net inside its integers: 33 rows of the first layer within int16
// at 255 for 1.0, the dense layers' int32 sums far from overflow.
constexpr float kFtClip = 3.0f, kDenseClip = 4.0f;

// One set of arrays in the shape of the net. The same type holds the weights, each thread's
// gradients and Adam's two moments, so an index means the same weight in all of them. ftW has one
// row of kNetHidden per feature; the dense layers have one row of inputs per output.
struct Params {
  std::vector<float> ftW, ftB, l2W, l2B, l3W, l3B, outW, outB;
  void Resize() {
    ftW.assign(size_t(kNetFeatures) * kNetHidden, 0);
    ftB.assign(kNetHidden, 0);
    l2W.assign(size_t(kNetL2) * kIn, 0);
    l2B.assign(kNetL2, 0);
    l3W.assign(size_t(kNetL3) * kNetL2, 0);
    l3B.assign(kNetL3, 0);
    outW.assign(kNetL3, 0);
    outB.assign(1, 0);
  }
  static constexpr int kCount = 8;
  // Numbers the arrays so that clearing and updating can loop over them. The order matters: main
  // picks the clip bound by k, with 0 and 1 being the first layer. An array added here also needs
  // kCount raised.
  std::vector<float>& Part(int k) {
    std::vector<float>* parts[kCount] = {&ftW, &ftB, &l2W, &l2B, &l3W, &l3B, &outW, &outB};
    return *parts[k];
  }
};

// features[0] and features[1] run in parallel: entry n of both describes the same piece. Only the
// first count entries are filled.
struct Sample {
  int features[2][40];  // side to move's point of view, the other's
  int count;
  float target;
};

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The features of p from both points of view, mirrored left to right when asked.
int Features(const PackedPosition& p, bool mirror, int (*features)[40]) {
  // The square g - g % 9 + 8 - g % 9 keeps the row and flips the file: g = 10 (row 1, file 1)
  // becomes 16 (row 1, file 7). The n < 40 test keeps the writes inside the Sample's arrays.
  int8_t grid[90];
  UnpackGrid(p, grid);
  int n = 0;
  const int own = p.side, foe = 1 - p.side;
  for (int g = 0; g < 90 && n < 40; g++) {
    if (grid[g] < 0) continue;
    const int sq = mirror ? g - g % 9 + 8 - g % 9 : g;
    features[0][n] = NetFeature(own, grid[g], sq);
    features[1][n] = NetFeature(foe, grid[g], sq);
    n++;
  }
  return n;
}

// The stored result counts half points for red: 2 gives red 1 and black 0, while 1 gives either
// side 0.5.
float ResultForMover(const PackedPosition& p) {
  const float red = p.result * 0.5f;
  return p.side == kRed ? red : 1.0f - red;
}

// With lambda 0.7, a score equal to scale and a won game, the target is 0.7 * 0.731 + 0.3 * 1 =
// 0.812. Both parts lie in 0..1, so for a lambda in 0..1 the target does too. The score is used
// without a change of sign, as one for the side to move.
float Target(const PackedPosition& p, const Options& opt, float scale) {
  const float r = ResultForMover(p);
  const int16_t s = PackedScore(p);
  if (s == kNoTrainScore) return r;
  return float(opt.lambda) * Sigmoid(s / scale) + float(1 - opt.lambda) * r;
}

// Everything Backward needs from the forward pass: acc, z2 and z3 are the sums before clipping,
// which tell whether a unit passes gradient, and x, h2 and h3 are the clipped values fed to the
// next layer.
struct Activations {
  float acc[2][kNetHidden];
  float x[kIn], z2[kNetL2], h2[kNetL2], z3[kNetL3], h3[kNetL3], y;
};

inline float Clip01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A feature is either present or absent, so the first layer just adds the rows of the present ones
// to the bias instead of multiplying by a full input vector. Both points of view use the same rows
// and bias; the mover's half comes first in x, which is how the net knows whose turn it is. The
// output y is a logit, not yet passed through Sigmoid.
void Forward(const Params& P, const Sample& s, Activations& a) {
  for (int v = 0; v < 2; v++) {
    float* acc = a.acc[v];
    memcpy(acc, P.ftB.data(), sizeof a.acc[v]);
    for (int i = 0; i < s.count; i++) {
      const float* row = &P.ftW[size_t(s.features[v][i]) * kNetHidden];
      for (int j = 0; j < kNetHidden; j++) acc[j] += row[j];
    }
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
  a.y = y;
}

// Adds the gradient of the sample's loss to G; returns the loss.
float Backward(const Params& P, const Sample& s, Params& G) {
  // G is added to, not cleared, so the caller must zero it before a batch. P is only read, which
  // lets several threads run this at once, each with its own G.
  Activations a;
  Forward(P, s, a);
  const float p = Sigmoid(a.y), err = p - s.target;
  // Chain rule for (p - target)^2 through the sigmoid. With y = 0 and target 1, p is 0.5, err is
  // -0.5 and dy is 2 * -0.5 * 0.25 = -0.25, so a descent step raises y.
  const float dy = 2 * err * p * (1 - p);
  G.outB[0] += dy;
  float dz3[kNetL3];
  for (int i = 0; i < kNetL3; i++) {
    G.outW[i] += dy * a.h3[i];
    // Clip01 has slope 1 strictly between 0 and 1 and is taken as flat elsewhere, so a unit at or
    // beyond either end passes no gradient to its weights, its bias or the layers below.
    dz3[i] = a.z3[i] > 0 && a.z3[i] < 1 ? dy * P.outW[i] : 0;
  }
  float dh2[kNetL2] = {};
  for (int o = 0; o < kNetL3; o++) {
    // With a zero gradient every addition below would be zero, so skipping the unit saves the
    // inner loop without changing the result.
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
  // Both views add into the same ftW rows and ftB because they share those weights. A present
  // feature counts as input 1, so its row receives d unchanged; rows of absent features get
  // nothing.
  for (int v = 0; v < 2; v++) {
    float d[kNetHidden];
    for (int j = 0; j < kNetHidden; j++) {
      const float acc = a.acc[v][j];
      d[j] = acc > 0 && acc < 1 ? dx[v * kNetHidden + j] : 0;
      G.ftB[j] += d[j];
    }
    for (int i = 0; i < s.count; i++) {
      float* g = &G.ftW[size_t(s.features[v][i]) * kNetHidden];
      for (int j = 0; j < kNetHidden; j++) g[j] += d[j];
    }
  }
  return err * err;
}

void MakeSample(const PackedPosition& p, bool mirror, const Options& opt, float scale, Sample& s) {
  s.count = Features(p, mirror, s.features);
  s.target = Target(p, opt, scale);
}

// Mean squared error over data[begin, end), or 0 for an empty range. Positions are taken
// unmirrored, so the figures of different epochs are measured on identical input.
double Loss(const Params& P, const std::vector<PackedPosition>& data, size_t begin, size_t end, const Options& opt,
            float scale) {
  double sum = 0;
  Sample s;
  Activations a;
  for (size_t i = begin; i < end; i++) {
    MakeSample(data[i], false, opt, scale, s);
    Forward(P, s, a);
    const double e = Sigmoid(a.y) - s.target;
    sum += e * e;
  }
  return end > begin ? sum / double(end - begin) : 0;
}

// K minimizing the squared error of sigmoid(score / K) against the results.
float FitScale(const std::vector<PackedPosition>& data) {
  // Tries 20, 25, ... 300 on every seventh position. The value 100 is returned if none of those
  // has a score; on a tie the smaller K stays, since only a strictly lower error replaces it. The
  // errors are sums, comparable because each K sees the same positions.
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
    if (n == 0) return best;
    if (err < bestErr) bestErr = err, best = k;
  }
  return best;
}

// The top 53 bits of a draw become a double in [0, 1), then a value in [-bound, bound). A uniform
// value has variance bound^2 / 3, so sqrt(3 / n) gives each of n input weights variance 1 / n and
// the sum's size does not grow with the layer's width. The random weights make units differ; the
// positive biases start them inside the range where Clip01 passes gradient. outB stays at the 0
// set by Resize.
void Init(Params& P, uint64_t seed) {
  P.Resize();
  uint64_t rng = seed;
  auto uniform = [&](float bound) { return float((SplitMix(rng) >> 11) * (1.0 / 9007199254740992.0) * 2 - 1) * bound; };
  for (float& w : P.ftW) w = uniform(0.05f);
  for (float& b : P.ftB) b = 0.25f;
  for (float& w : P.l2W) w = uniform(std::sqrt(3.0f / kIn));
  for (float& b : P.l2B) b = 0.1f;
  for (float& w : P.l3W) w = uniform(std::sqrt(3.0f / kNetL2));
  for (float& b : P.l3B) b = 0.1f;
  for (float& w : P.outW) w = uniform(std::sqrt(3.0f / kNetL3));
}

template <typename T>
T Round(float v, float lo, float hi) {
  // Clamping comes before the conversion, so an out-of-range value ends at the limit instead of
  // wrapping to another number.
  const float c = v < lo ? lo : v > hi ? hi : v;
  return T(std::lround(c));
}

// Activations are scaled by a and dense weights by w, so a sum of their products is in units of a
// * w, and a dense bias must be scaled by both to be added to it. The first layer has inputs of 0
// or 1, so its weights and biases need only a.
void Quantize(const Params& P, float scale, Net& net) {
  const float a = kNetActMax, w = kNetWeightOne;
  for (int j = 0; j < kNetHidden; j++) net.ftBias[j] = Round<int16_t>(P.ftB[j] * a, -32767, 32767);
  for (int f = 0; f < kNetFeatures; f++)
    for (int j = 0; j < kNetHidden; j++)
      net.ftWeights[f][j] = Round<int16_t>(P.ftW[size_t(f) * kNetHidden + j] * a, -32767, 32767);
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
  // The scale is stored in sixteenths of a unit: K = 100 becomes 1600.
  net.scoreScale = int32_t(std::lround(scale * 16));
}

// Sets up a board from a packed position, for the engine's own evaluation.
void SetupPacked(const PackedPosition& p, BoardState& pos) {
  int8_t grid[90];
  UnpackGrid(p, grid);
  uint8_t board[90];
  // Turns the packed piece numbers into board codes: negative is an empty square, 0, 0..6 become
  // 8..14 and 7..13 become 16..22.
  for (int g = 0; g < 90; g++) board[g] = grid[g] < 0 ? 0 : grid[g] < 7 ? 8 + grid[g] : 16 + grid[g] - 7;
  SetupPosition(pos, board);
  // Relies on SetupPosition leaving red to move. The side and the key must change together, or the
  // key would describe the position with the other player to move.
  if (p.side == kBlack) {
    pos.side = kBlack;
    XorKey(pos.key, SideToMoveKey);
  }
}

Net quantized;
BoardState checkPosition;

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // An option takes the next argument as its value and skips it. One that comes last without a
  // value matches no branch and, as it starts with a dash, is reported as a bad argument.
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--out" && v) opt.out = v, i++;
    else if (a == "--epochs" && v) opt.epochs = atoi(v), i++;
    else if (a == "--batch" && v) opt.batch = atoi(v), i++;
    else if (a == "--threads" && v) opt.threads = atoi(v), i++;
    else if (a == "--lr" && v) opt.lr = atof(v), i++;
    else if (a == "--lambda" && v) opt.lambda = atof(v), i++;
    else if (a == "--scale" && v) opt.scale = atof(v), i++;
    else if (a == "--validation" && v) opt.validationShare = atof(v), i++;
    else if (a == "--seed" && v) opt.seed = strtoull(v, nullptr, 10), i++;
    else if (a[0] != '-') opt.inputs.push_back(a);
    else {
      fprintf(stderr, "train: bad argument %s\n", a.c_str());
      return 2;
    }
  }
  if (opt.out.empty() || opt.inputs.empty() || opt.threads < 1 || opt.batch < 1) {
    fprintf(stderr,
            "usage: train --out NET [--epochs E] [--batch B] [--lr LR] [--threads T] [--seed S]\n"
            "             [--lambda L] [--validation SHARE] [--scale K] FILE...\n");
    return 2;
  }
  BuildKeyTables();
  std::vector<PackedPosition> data;
  for (const std::string& path : opt.inputs) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
      fprintf(stderr, "train: cannot read %s\n", path.c_str());
      return 2;
    }
    PackedPosition p;
    while (fread(&p, sizeof p, 1, f) == 1) data.push_back(p);
    fclose(f);
  }
  uint64_t rng = opt.seed;
  // A Fisher-Yates shuffle over all files together, so the held-out front part is a random sample
  // and not the start of the first file. The same rng carries on into the epochs' shuffles and
  // coins.
  for (size_t i = data.size(); i > 1; i--) std::swap(data[i - 1], data[SplitMix(rng) % i]);
  // Rounds the share to the nearest count, at most half the data. At 0.01, 1000 positions hold out
  // 10, while 40 give int(0.9) = 0 and the run is refused below.
  const size_t validation = std::min(data.size() / 2, size_t(double(data.size()) * opt.validationShare + 0.5));
  if (data.size() < 2 || validation == 0) {
    fprintf(stderr, "train: too few positions (%zu)\n", data.size());
    return 2;
  }
  const float scale = opt.scale > 0 ? float(opt.scale) : FitScale(data);
  // The trivial loss is the variance of the held-out targets: the error of always answering their
  // mean. A net has to get below it to have learned anything from the positions.
  double mean = 0, trivial = 0;
  for (size_t i = 0; i < validation; i++) mean += Target(data[i], opt, scale);
  mean /= double(validation);
  for (size_t i = 0; i < validation; i++) trivial += std::pow(Target(data[i], opt, scale) - mean, 2);
  trivial /= double(validation);
  printf("%zu positions, %zu held out; scale %.0f units a logit; trivial loss %.6f\n", data.size(), validation,
         scale, trivial);
  fflush(stdout);

  // M and V are Adam's running means of the gradient and of its square; they must start at zero
  // for the correction by c1 and c2 to hold.
  Params P, M, V;
  Init(P, opt.seed);
  M.Resize();
  V.Resize();
  // One gradient set and one loss per thread, so the workers need no lock while they add.
  std::vector<Params> grads(size_t(opt.threads));
  for (Params& g : grads) g.Resize();
  std::vector<double> losses(size_t(opt.threads));
  const size_t trainBegin = validation, trainCount = data.size() - validation;
  std::vector<uint32_t> order(trainCount);
  long step = 0;
  const double beta1 = 0.9, beta2 = 0.999;
  for (int epoch = 1; epoch <= opt.epochs; epoch++) {
    for (size_t i = 0; i < trainCount; i++) order[i] = uint32_t(trainBegin + i);
    for (size_t i = trainCount; i > 1; i--) std::swap(order[i - 1], order[SplitMix(rng) % i]);
    // The coins are drawn here on the main thread, before any worker starts, so they do not depend
    // on how the work is split or timed.
    std::vector<uint8_t> mirror(trainCount);
    for (size_t i = 0; i < trainCount; i++) mirror[i] = uint8_t(SplitMix(rng) & 1);
    // A step down over the last third of the run.
    const double lr = opt.lr * (epoch > opt.epochs * 2 / 3 ? 0.1 : 1.0);
    double epochLoss = 0;
    for (size_t start = 0; start < trainCount; start += size_t(opt.batch)) {
      const size_t end = std::min(trainCount, start + size_t(opt.batch));
      std::vector<std::thread> workers;
      for (int t = 0; t < opt.threads; t++) {
        workers.emplace_back([&, t] {
          Params& G = grads[size_t(t)];
          // Each worker clears its own gradients first, since Backward only adds and the last
          // batch's sums are still there.
          for (int k = 0; k < Params::kCount; k++) std::fill(G.Part(k).begin(), G.Part(k).end(), 0.0f);
          double sum = 0;
          Sample s;
          // Thread t takes every threads-th position from start + t. This fixed split gives each
          // thread the same positions in the same order every run, which floating-point sums need
          // to repeat exactly.
          for (size_t i = start + size_t(t); i < end; i += size_t(opt.threads)) {
            MakeSample(data[order[i]], mirror[i] != 0, opt, scale, s);
            sum += Backward(P, s, G);
          }
          losses[size_t(t)] = sum;
        });
      }
      // All workers must finish before the update: they read P, which it changes, and write the
      // gradients it sums.
      for (std::thread& w : workers) w.join();
      for (int t = 0; t < opt.threads; t++) epochLoss += losses[size_t(t)];
      step++;
      // The last batch may be short, so the gradient is averaged over its real size rather than
      // opt.batch.
      const double n = double(end - start);
      // The moments start at 0 and are too small at first; these factors undo that. At step 1, m
      // is 0.1 * g and c1 is 0.1, so m / c1 is g, and likewise v / c2 is g * g: the first move is
      // about lr in size whatever the gradient. step counts batches across epochs and must not
      // restart with them.
      const double c1 = 1 - std::pow(beta1, double(step)), c2 = 1 - std::pow(beta2, double(step));
      // Adam, the threads' gradients summed in thread order (the same sums every run).
      for (int k = 0; k < Params::kCount; k++) {
        std::vector<float>& p = P.Part(k);
        std::vector<float>& m = M.Part(k);
        std::vector<float>& v = V.Part(k);
        // The bound is applied after every step, so training itself adapts to it instead of
        // meeting it at rounding. For the first layer, 33 values at the limit of 3 come to 33 * 3
        // * 255 = 25245, within int16.
        const float clip = k == 0 || k == 1 ? kFtClip : kDenseClip;
        const size_t size = p.size();
        const int nThreads = opt.threads;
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
        // Small arrays are updated on this thread, where starting others would cost more than the
        // loop. Elements do not depend on one another, so both paths give the same weights.
        if (size < 100000) {
          update(0, size);
        } else {
          std::vector<std::thread> parts;
          // The chunk is rounded up and both ends are cut at size: 10 elements on 4 threads give
          // 0-3, 3-6, 6-9 and 9-10. The ranges never overlap, so the threads write separate
          // elements.
          const size_t chunk = (size + size_t(nThreads) - 1) / size_t(nThreads);
          for (int t = 0; t < nThreads; t++)
            parts.emplace_back(update, std::min(size, size_t(t) * chunk), std::min(size, size_t(t + 1) * chunk));
          for (std::thread& th : parts) th.join();
        }
      }
    }
    // The train loss is gathered while the weights move through the epoch, and the validation loss
    // is taken with the weights at its end, so the two are not measured on the same net.
    printf("epoch %d: train loss %.6f, validation loss %.6f\n", epoch, epochLoss / double(trainCount),
           Loss(P, data, 0, validation, opt, scale));
    fflush(stdout);
  }
  const double finalLoss = Loss(P, data, 0, validation, opt, scale);
  printf("final validation loss %.6f, trivial %.6f: %s\n", finalLoss, trivial,
         finalLoss < trivial ? "learned" : "NOT learned");

  Quantize(P, scale, quantized);
  if (!SaveNetFile(quantized, opt.out.c_str())) {
    fprintf(stderr, "train: cannot write %s\n", opt.out.c_str());
    return 1;
  }
  // Loading also puts the new net in place for NetEvaluateFresh below, which is not handed one.
  if (!LoadNetFile(opt.out.c_str())) {
    printf("the engine does not load %s\n", opt.out.c_str());
    return 1;
  }
  // The engine's integer scores against the float model's on the held-out positions.
  double diff = 0;
  // At least one position is held out by now, so the division by checks is never by zero.
  const size_t checks = std::min(validation, size_t(2000));
  Sample s;
  Activations a;
  for (size_t i = 0; i < checks; i++) {
    MakeSample(data[i], false, opt, scale, s);
    Forward(P, s, a);
    SetupPacked(data[i], checkPosition);
    // a.y is in logits, and times scale it is in search units like the engine's score. What
    // remains is the effect of rounding to integers.
    diff += std::fabs(NetEvaluateFresh(checkPosition) - a.y * scale);
  }
  printf("wrote %s; the engine loads it; mean |engine - float| %.2f units over %zu positions\n", opt.out.c_str(),
         diff / double(checks), checks);
  return 0;
}
