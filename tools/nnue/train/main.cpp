// SPDX-License-Identifier: GPL-3.0-or-later
// train: the full style's evaluation net from training positions (tools/nnue/training_data.h).
//
//   train --out NET [--epochs E] [--batch B] [--lr LR] [--threads T] [--seed S] [--lambda L]
//         [--validation N] [--scale K] [--layout plain|king] [--init NET] FILE...
//
// The net (search/full/nnue/net.h) is trained in floating point with Adam on the squared error
// between sigmoid(output) and the target lambda * sigmoid(score / K) + (1 - lambda) * result,
// both for the side to move (positions without a score: the result alone); K, the search units
// of one logit, is fitted to the scored positions' results unless given. Each position is seen
// as it is or mirrored left to right, by a coin of the seeded generator. The first N positions
// of the shuffled data (default 1%) are held out for validation. --layout names the net's
// features (search/full/nnue/net.h): plain (the default) or king, the king's buckets, trained
// with a row a piece on its square shared by all the buckets. --init starts from a net file
// instead of drawn weights (a plain net starts a king net as the rows all its buckets share), at
// that net's score scale unless --scale is given. The run is the same for the same
// data (files in the same order), seed and thread count. At the end the net is rounded to
// integers, written to NET, read back through the engine's loader, and the engine's scores are
// compared with the float model's on the held-out positions.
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
#include "tools/nnue/train/adam.h"
#include "tools/nnue/train/model.h"
#include "tools/nnue/training_data.h"

namespace {

struct Options {
  std::string out, init;
  std::vector<std::string> inputs;
  int epochs = 20, batch = 16384, threads = 1;
  double lr = 1e-3, lambda = 0.7, scale = 0, validationShare = 0.01;
  uint64_t seed = 1;
  int layout = kNetPlain;
};

// False, with the usage printed, on a bad or missing argument.
bool ReadOptions(int argc, char** argv, Options& opt) {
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
    else if (a == "--init" && v) opt.init = v, i++;
    else if (a == "--layout" && v && (!strcmp(v, "plain") || !strcmp(v, "king")))
      opt.layout = strcmp(v, "king") ? kNetPlain : kNetKing, i++;
    else if (a[0] != '-') opt.inputs.push_back(a);
    else {
      fprintf(stderr, "train: bad argument %s\n", a.c_str());
      return false;
    }
  }
  if (opt.out.empty() || opt.inputs.empty() || opt.threads < 1 || opt.batch < 1) {
    fprintf(stderr,
            "usage: train --out NET [--epochs E] [--batch B] [--lr LR] [--threads T] [--seed S]\n"
            "             [--lambda L] [--validation SHARE] [--scale K] [--layout plain|king]\n"
            "             [--init NET] FILE...\n");
    return false;
  }
  return true;
}

// Every record of the files, in the order given; false when one cannot be read.
bool ReadPositions(const std::vector<std::string>& paths, std::vector<PackedPosition>& data) {
  for (const std::string& path : paths) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
      fprintf(stderr, "train: cannot read %s\n", path.c_str());
      return false;
    }
    PackedPosition p;
    while (fread(&p, sizeof p, 1, f) == 1) data.push_back(p);
    fclose(f);
  }
  return true;
}

// The loss of the best constant guess on the held-out positions: what the net must beat.
double TrivialLoss(const std::vector<PackedPosition>& data, size_t validation, double lambda, float scale) {
  double mean = 0, trivial = 0;
  for (size_t i = 0; i < validation; i++) mean += Target(data[i], lambda, scale);
  mean /= double(validation);
  for (size_t i = 0; i < validation; i++) trivial += std::pow(Target(data[i], lambda, scale) - mean, 2);
  return trivial / double(validation);
}

// One pass over the training positions data[validation..] in an order and with mirror coins drawn
// from rng, a batch at a time, the batch's samples dealt to the threads in turn. Returns the
// summed loss of the samples.
double TrainEpoch(const Options& opt, const std::vector<PackedPosition>& data, size_t validation, float scale,
                  double lr, uint64_t& rng, Params& P, Adam& adam, std::vector<Params>& grads) {
  const size_t trainCount = data.size() - validation;
  std::vector<uint32_t> order(trainCount);
  for (size_t i = 0; i < trainCount; i++) order[i] = uint32_t(validation + i);
  for (size_t i = trainCount; i > 1; i--) std::swap(order[i - 1], order[SplitMix(rng) % i]);
  std::vector<uint8_t> mirror(trainCount);
  for (size_t i = 0; i < trainCount; i++) mirror[i] = uint8_t(SplitMix(rng) & 1);
  std::vector<double> losses(size_t(opt.threads));
  double epochLoss = 0;
  for (size_t start = 0; start < trainCount; start += size_t(opt.batch)) {
    const size_t end = std::min(trainCount, start + size_t(opt.batch));
    std::vector<std::thread> workers;
    for (int t = 0; t < opt.threads; t++) {
      workers.emplace_back([&, t] {
        Params& G = grads[size_t(t)];
        for (int k = 0; k < Params::kCount; k++) std::fill(G.Part(k).begin(), G.Part(k).end(), 0.0f);
        double sum = 0;
        Sample s;
        for (size_t i = start + size_t(t); i < end; i += size_t(opt.threads)) {
          MakeSample(data[order[i]], opt.layout, mirror[i] != 0, opt.lambda, scale, s);
          sum += Backward(P, s, G);
        }
        losses[size_t(t)] = sum;
      });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < opt.threads; t++) epochLoss += losses[size_t(t)];
    AdamStep(P, adam, grads, double(end - start), lr);
  }
  return epochLoss;
}

// Sets up a board from a packed position, for the engine's own evaluation.
void SetupPacked(const PackedPosition& p, BoardState& pos) {
  int8_t grid[90];
  UnpackGrid(p, grid);
  uint8_t board[90];
  for (int g = 0; g < 90; g++) board[g] = grid[g] < 0 ? 0 : grid[g] < 7 ? 8 + grid[g] : 16 + grid[g] - 7;
  SetupPosition(pos, board);
  if (p.side == kBlack) {
    pos.side = kBlack;
    XorKey(pos.key, SideToMoveKey);
  }
}

Net quantized;
BoardState checkPosition;

// Rounds the net, writes it and reads it back as the engine does; then prints how far the
// engine's integer scores lie from the float model's on the first held-out positions.
bool WriteAndCheck(const Options& opt, const Params& P, const std::vector<PackedPosition>& data, size_t validation,
                   float scale) {
  Quantize(P, scale, quantized);
  if (!SaveNetFile(quantized, opt.out.c_str())) {
    fprintf(stderr, "train: cannot write %s\n", opt.out.c_str());
    return false;
  }
  if (!LoadNetFile(opt.out.c_str())) {
    printf("the engine does not load %s\n", opt.out.c_str());
    return false;
  }
  double diff = 0;
  const size_t checks = std::min(validation, size_t(2000));
  Sample s;
  Activations a;
  for (size_t i = 0; i < checks; i++) {
    MakeSample(data[i], opt.layout, false, opt.lambda, scale, s);
    Forward(P, s, a);
    SetupPacked(data[i], checkPosition);
    diff += std::fabs(NetEvaluateFresh(checkPosition) - a.y * scale);
  }
  printf("wrote %s; the engine loads it; mean |engine - float| %.2f units over %zu positions\n", opt.out.c_str(),
         diff / double(checks), checks);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ReadOptions(argc, argv, opt)) return 2;
  BuildKeyTables();
  std::vector<PackedPosition> data;
  if (!ReadPositions(opt.inputs, data)) return 2;

  // 1. Shuffle once and hold the first share out; the generator goes on into the epochs.
  uint64_t rng = opt.seed;
  for (size_t i = data.size(); i > 1; i--) std::swap(data[i - 1], data[SplitMix(rng) % i]);
  const size_t validation = std::min(data.size() / 2, size_t(double(data.size()) * opt.validationShare + 0.5));
  if (data.size() < 2 || validation == 0) {
    fprintf(stderr, "train: too few positions (%zu)\n", data.size());
    return 2;
  }
  // The net to start from, read as the engine reads it.
  Params P;
  if (!opt.init.empty() && !LoadNetFile(opt.init.c_str())) {
    fprintf(stderr, "train: %s is not a net the engine loads\n", opt.init.c_str());
    return 2;
  }
  if (!opt.init.empty() && !ParamsFromNet(activeNet, opt.layout, P)) {
    fprintf(stderr, "train: a king net cannot start a plain one\n");
    return 2;
  }
  const float fitted = opt.init.empty() ? 0 : activeNet.scoreScale / 16.0f;
  const float scale = opt.scale > 0 ? float(opt.scale) : fitted > 0 ? fitted : FitScale(data);
  const double trivial = TrivialLoss(data, validation, opt.lambda, scale);
  printf("%zu positions, %zu held out; scale %.0f units a logit; trivial loss %.6f\n", data.size(), validation,
         scale, trivial);
  fflush(stdout);

  // 2. Train, the learning rate a tenth over the last third of the epochs.
  if (opt.init.empty()) {
    InitParams(P, opt.seed, opt.layout);
  } else {
    printf("from %s: validation loss %.6f\n", opt.init.c_str(), Loss(P, data, 0, validation, opt.lambda, scale));
  }
  Adam adam;
  adam.Resize(opt.layout);
  std::vector<Params> grads(size_t(opt.threads));
  for (Params& g : grads) g.Resize(opt.layout);
  const size_t trainCount = data.size() - validation;
  for (int epoch = 1; epoch <= opt.epochs; epoch++) {
    const double lr = opt.lr * (epoch > opt.epochs * 2 / 3 ? 0.1 : 1.0);
    const double epochLoss = TrainEpoch(opt, data, validation, scale, lr, rng, P, adam, grads);
    printf("epoch %d: train loss %.6f, validation loss %.6f\n", epoch, epochLoss / double(trainCount),
           Loss(P, data, 0, validation, opt.lambda, scale));
    fflush(stdout);
  }
  const double finalLoss = Loss(P, data, 0, validation, opt.lambda, scale);
  printf("final validation loss %.6f, trivial %.6f: %s\n", finalLoss, trivial,
         finalLoss < trivial ? "learned" : "NOT learned");

  // 3. The engine's net.
  return WriteAndCheck(opt, P, data, validation, scale) ? 0 : 1;
}
