// SPDX-License-Identifier: GPL-3.0-or-later
// The full style's evaluation net: the lazily kept accumulators against sums over the board,
// the SIMD path against the portable one, the net file's checks, and the trainer end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/keys.h"
#include "board/position.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/nnue/net.h"
#include "search/worker.h"
#include "support.h"

namespace {

// A net of random weights, large enough that every layer matters and every sum moves.
void FillRandomNet(Net& net, uint32_t seed) {
  auto pick = [&](int bound) { return int(NextRandom(seed) % uint32_t(2 * bound + 1)) - bound; };
  for (auto& b : net.ftBias) b = int16_t(pick(200));
  for (auto& row : net.ftWeights)
    for (auto& w : row) w = int16_t(pick(90));
  for (auto& row : net.l2Weights)
    for (auto& w : row) w = int16_t(pick(12));
  for (auto& b : net.l2Bias) b = pick(8000);
  for (auto& row : net.l3Weights)
    for (auto& w : row) w = int16_t(pick(60));
  for (auto& b : net.l3Bias) b = pick(8000);
  for (auto& w : net.outWeights) w = int16_t(pick(100));
  net.outBias = pick(2000);
  net.scoreScale = 80 * 16;
}

// Puts the shipped net back after a test changed activeNet.
struct RestoreNet {
  bool simd = netUseSimd;
  ~RestoreNet() {
    netUseSimd = simd;
    ResetNet();
    ClearNetAccumulators();
  }
};

Net randomNet;

}  // namespace

// After every move, null move and take-back of random games (long enough for the stack to be
// trimmed), the incremental score equals the sum over the board, on both paths, and the two
// paths agree.
TEST(Nnue, AccumulatorsEqualFreshSumsOnBothPaths) {
  RestoreNet restore;
  FillRandomNet(randomNet, 7);
  activeNet = randomNet;
  BuildKeyTables();
  const bool paths[] = {false, true};
  for (bool simd : paths) {
    if (simd && !NetSimdAvailable()) continue;
    netUseSimd = simd;
    ClearNetAccumulators();
    uint32_t rng = 12345;
    int differences = 0, checks = 0;
    for (int gameNo = 0; gameNo < 6; gameNo++) {
      SetupPosition(position, nullptr);
      for (int ply = 0; ply < 300; ply++) {
        TrimRecords(position);
        const std::vector<Move> legal = LegalMoves(position);
        if (legal.empty()) break;
        const uint32_t r = NextRandom(rng) % 16;
        if (r == 0 && position.recordCount > 2) {
          TakeBackMove(position);
        } else if (r == 1) {
          PlayNullMove(position);
          EXPECT_EQ(NetEvaluateStack(mainWorker.net, position), NetEvaluateFresh(position));
          TakeBackNullMove(position);
        } else {
          PlayMove(position, legal[NextRandom(rng) % legal.size()]);
        }
        const int incremental = NetEvaluateStack(mainWorker.net, position), fresh = NetEvaluateFresh(position);
        differences += NetEvaluate(mainWorker.net, position) != fresh;
        differences += incremental != fresh;
        checks++;
        if (simd) {
          netUseSimd = false;
          differences += NetEvaluateFresh(position) != fresh;
          netUseSimd = true;
        }
      }
    }
    EXPECT_EQ(differences, 0) << "over " << checks << " positions, simd " << simd;
  }
  SetupPosition(position, nullptr);
}

// A file written by SaveNetFile loads back as the same net; a flipped byte, a cut file or a
// missing one is refused and leaves the active net alone.
TEST(Nnue, NetFileRoundTripsAndCorruptionIsRefused) {
  RestoreNet restore;
  FillRandomNet(randomNet, 11);
  EngineFolder folder("quorvex-nnue");
  const std::string path = folder.path() + "/net.qxnn";
  ASSERT_TRUE(SaveNetFile(randomNet, path.c_str()));
  ASSERT_TRUE(LoadNetFile(path.c_str()));
  EXPECT_EQ(memcmp(&activeNet, &randomNet, sizeof(Net)), 0);

  std::string bytes = ReadFile(path);
  const std::string flipped = path + ".flipped", cut = path + ".cut";
  std::string bad = bytes;
  bad[bad.size() / 2] ^= 1;
  FILE* f = fopen(flipped.c_str(), "wb");
  fwrite(bad.data(), 1, bad.size(), f);
  fclose(f);
  f = fopen(cut.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size() - 1, f);
  fclose(f);
  for (const std::string& p : {flipped, cut, folder.path() + "/none.qxnn"}) {
    EXPECT_FALSE(LoadNetFile(p.c_str())) << p;
    EXPECT_EQ(memcmp(&activeNet, &randomNet, sizeof(Net)), 0) << p;
  }
}

// The shipped net is built in and judges the start position nearly level.
TEST(Nnue, ShippedNetIsBuiltIn) {
  if (!DefaultNetBytes()) GTEST_SKIP() << "this build has no net file";
  RestoreNet restore;
  ASSERT_TRUE(LoadBuiltInNet());
  BuildKeyTables();
  SetupPosition(position, nullptr);
  const int score = NetEvaluate(mainWorker.net, position);
  EXPECT_GT(score, -40);
  EXPECT_LT(score, 60);
}

// The trainer, on a small slice of master games and a few self-play games, learns (its loss
// falls below that of the best constant guess) and writes a net the engine loads.
TEST(Nnue, TrainerLearnsAndWritesALoadableNet) {
  RestoreNet restore;
  EngineFolder folder("quorvex-train");
  const std::string dir = folder.path();
  const std::string tools = QUORVEX_TOOLS_DIR;
  CommandRun run = RunCommand(tools + "/datagen master " QUORVEX_SOURCE_DIR
                                      "/book/data/ccpd_master_games.iccs.tsv.gz --games 1500 --out " + dir + "/master.bin");
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunCommand("cd " QUORVEX_SOURCE_DIR " && " + tools + "/datagen selfplay --games 4 --workers 2 --nodes 2000 --out " +
                   dir + "/self");
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunCommand(tools + "/train --epochs 3 --batch 1024 --threads 2 --validation 0.05 --out " + dir + "/net.qxnn " +
                   dir + "/master.bin " + dir + "/self-0.bin " + dir + "/self-1.bin");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(": learned"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the engine loads it"), std::string::npos) << run.out;
  ASSERT_TRUE(LoadNetFile((dir + "/net.qxnn").c_str()));
  BuildKeyTables();
  SetupPosition(position, nullptr);
  EXPECT_EQ(NetEvaluate(mainWorker.net, position), NetEvaluateFresh(position));
}
