// SPDX-License-Identifier: GPL-3.0-or-later
// The full style's evaluation net: the lazily kept accumulators against sums over the board,
// the SIMD path against the portable one, the net file's checks, and the trainer end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/keys.h"
#include "board/mirror.h"
#include "board/position.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/nnue/net.h"
#include "search/transposition.h"
#include "search/worker.h"
#include "support.h"

namespace {

// A net of random weights of the layout, large enough that every layer matters and every sum
// moves; the rows the layout does not use are 0, as a loaded net's are.
void FillRandomNet(Net& net, uint32_t seed, int layout = kNetPlain) {
  auto pick = [&](int bound) { return int(NextRandom(seed) % uint32_t(2 * bound + 1)) - bound; };
  net.layout = layout;
  for (auto& b : net.ftBias) b = int16_t(pick(200));
  for (int f = 0; f < kNetMostFeatures; f++)
    for (auto& w : net.ftWeights[f]) w = int16_t(f < NetFeatureCount(layout) ? pick(90) : 0);
  for (auto& row : net.l2Weights)
    for (auto& w : row) w = int16_t(pick(12));
  for (auto& b : net.l2Bias) b = pick(8000);
  for (auto& row : net.l3Weights)
    for (auto& w : row) w = int16_t(pick(60));
  for (auto& b : net.l3Bias) b = pick(8000);
  for (auto& w : net.outWeights) w = int16_t(pick(100));
  net.outBias = pick(2000);
  net.scoreScale = 80 * 16;
  PrepareNet(net);
}

// Puts the shipped net back after a test changed activeNet.
struct RestoreNet {
  bool simd = netUseSimd, vnni = netUseVnni;
  ~RestoreNet() {
    netUseSimd = simd;
    netUseVnni = vnni;
    ResetNet();
    ClearNetAccumulators();
  }
};

Net randomNet;

}  // namespace

// After every move, null move and take-back of random games (long enough for the stack to be
// trimmed), the incremental score equals the sum over the board, on both paths, and the two
// paths agree; under the king layout too, whose king moves make a side's sums afresh.
TEST(Nnue, AccumulatorsEqualFreshSumsOnBothPaths) {
  RestoreNet restore;
  BuildKeyTables();
  const bool paths[] = {false, true};
  for (const int layout : {kNetPlain, kNetKing}) {
    FillRandomNet(randomNet, 7, layout);
    activeNet = randomNet;
    for (bool simd : paths) {
      if (simd && !NetSimdAvailable()) continue;
      netUseSimd = simd;
      ClearNetAccumulators();
      uint32_t rng = 12345;
      int differences = 0, checks = 0, kingMoves = 0;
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
            const Move mv = legal[NextRandom(rng) % legal.size()];
            kingMoves += (position.squares[MoveFrom(mv)] & 7) == kKing;
            PlayMove(position, mv);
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
      EXPECT_EQ(differences, 0) << "over " << checks << " positions, simd " << simd << ", layout " << layout;
      EXPECT_GT(kingMoves, 50) << "layout " << layout;
    }
  }
  SetupPosition(position, nullptr);
}

// The king layout's mirroring: a board whose two kings both stand off the centre file is judged
// as its left-right mirror is (each side reads the two through the same bucket), and the plain
// layout, with no such symmetry, tells them apart; with a king on the centre file the buckets
// see the board as it stands, so mirror images may differ.
TEST(Nnue, KingLayoutJudgesMirrorImagesAlike) {
  RestoreNet restore;
  BuildKeyTables();
  static BoardState mirrored;
  // Kings off file e (red's on d0, black's on f8; red's advisor gone), then both on it.
  const char* offCentre = "5a3/4ak3/2n1b4/p1p1p1p1p/9/2P6/P3P1PcP/1C2B1N2/4A4/2RK1AB1R w - - 0 1";
  const char* centred = "r1bakab1r/9/1cn4c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C1N2/9/RNBAKAB1R w - - 0 1";
  for (const int layout : {kNetKing, kNetPlain}) {
    FillRandomNet(randomNet, 31, layout);
    activeNet = randomNet;
    ClearNetAccumulators();
    for (const char* fen : {offCentre, centred}) {
      SetUpFen(fen);
      MirrorInto(position, mirrored);
      const bool alike = NetEvaluateFresh(position) == NetEvaluateFresh(mirrored);
      EXPECT_EQ(alike, layout == kNetKing && fen == offCentre) << "layout " << layout << ", " << fen;
    }
  }
  SetupPosition(position, nullptr);
}

// The dense layers alone, on accumulators from every range (below 0, inside, above the clamp,
// mostly zero): the SIMD path's score equals the portable one's, both for nets whose second
// layer fits the byte kernel (up to the largest sums it can hold) and for nets that do not, with
// the byte kernel in plain AVX2 and, where the processor has it, in AVX-VNNI.
TEST(Nnue, SimdLayersEqualPortableOnAnyInputs) {
  if (!NetSimdAvailable()) GTEST_SKIP() << "no AVX2 here";
  RestoreNet restore;
  struct Case {
    const char* name;
    int l2Bound;  // the second layer's weights in -bound..bound; 0: the shipped net
    bool fits;
  };
  const Case cases[] = {{"shipped", 0, true}, {"small", 12, true}, {"edge", 32, true}, {"over", 40, false}, {"wide", 200, false}};
  static Net net;
  for (const Case& c : cases) {
    if (!c.l2Bound) {
      if (!DefaultNetBytes()) continue;
      ASSERT_TRUE(LoadBuiltInNet());
      net = activeNet;
    } else {
      FillRandomNet(net, 23);
      uint32_t seed = 99;
      for (auto& row : net.l2Weights)
        for (auto& w : row) w = int16_t(int(NextRandom(seed) % uint32_t(2 * c.l2Bound + 1)) - c.l2Bound);
      if (c.l2Bound == 32) {  // the lowest byte, alone in its group of four: 255 x -128 still fits
        net.l2Weights[3][8] = net.l2Weights[3][9] = net.l2Weights[3][41] = 0;
        net.l2Weights[3][40] = -128;
      }
      PrepareNet(net);
    }
    EXPECT_EQ(bool(net.l2FitsBytes), c.fits) << c.name;
    uint32_t rng = 5;
    int differences = 0;
    alignas(32) int16_t own[kNetHidden], foe[kNetHidden];
    for (int t = 0; t < 3000; t++) {
      const int spread = (t % 4 == 0) ? 32767 : (t % 4 == 1) ? 300 : 600;
      for (int i = 0; i < kNetHidden; i++) {
        own[i] = int16_t(int(NextRandom(rng) % uint32_t(2 * spread + 1)) - spread);
        foe[i] = int16_t(int(NextRandom(rng) % uint32_t(2 * spread + 1)) - spread);
        if (t % 4 == 3) own[i] = foe[i] = 255 + int(NextRandom(rng) % 2);  // every input at its top
      }
      netUseSimd = false;
      const int portable = NetOutput(net, own, foe);
      netUseSimd = true;
      for (bool vnni : {false, true}) {
        if (vnni && !NetVnniAvailable()) continue;
        netUseVnni = vnni;
        differences += NetOutput(net, own, foe) != portable;
      }
    }
    EXPECT_EQ(differences, 0) << c.name;
  }
}

// A file written by SaveNetFile loads back as the same net, of either layout (a plain net as
// version 2, a king net as version 3); a flipped byte (of the payload, or a bit anywhere in the
// header, the scale's and the layout's included), a cut file, a missing one, a scale out of
// range and a net whose sums could overflow are refused and leave the active net alone.
TEST(Nnue, NetFileRoundTripsAndCorruptionIsRefused) {
  RestoreNet restore;
  EngineFolder folder("quorvex-nnue");
  const std::string path = folder.path() + "/net.qxnn";
  std::string bytes;
  std::vector<std::string> refused;
  auto write = [&](const std::string& content) {
    const std::string name = path + "." + std::to_string(refused.size());
    FILE* f = fopen(name.c_str(), "wb");
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    refused.push_back(name);
  };
  for (const int layout : {kNetKing, kNetPlain}) {
    SCOPED_TRACE(layout);
    FillRandomNet(randomNet, 11, layout);
    ASSERT_TRUE(SaveNetFile(randomNet, path.c_str()));
    ASSERT_TRUE(LoadNetFile(path.c_str()));
    EXPECT_EQ(memcmp(&activeNet, &randomNet, sizeof(Net)), 0);

    bytes = ReadFile(path);
    const int headerBytes = layout == kNetPlain ? 36 : 44;
    EXPECT_EQ(bytes[4], layout == kNetPlain ? 2 : 3);
    EXPECT_EQ(bytes.size(), headerBytes + 2 * (kNetHidden + NetFeatureCount(layout) * kNetHidden) +
                                sizeof(Net::l2Weights) + sizeof(Net::l2Bias) + sizeof(Net::l3Weights) +
                                sizeof(Net::l3Bias) + sizeof(Net::outWeights) + sizeof(Net::outBias));
    refused = {folder.path() + "/none.qxnn"};
    std::string bad = bytes;
    bad[bad.size() / 2] ^= 1;
    write(bad);
    write(bytes.substr(0, bytes.size() - 1));
    write(bytes + '\0');
    for (int at = 4; at < headerBytes; at++) {
      bad = bytes;
      bad[at] ^= char(1 << (at % 8));
      write(bad);
    }
    // Well-formed files of nets no engine should play with.
    for (const int32_t scale : {0, -1440, 16 * 1000 + 1, INT32_MAX}) {
      static Net net;
      net = randomNet;
      net.scoreScale = scale;
      const std::string name = path + ".scale" + std::to_string(scale);
      ASSERT_TRUE(SaveNetFile(net, name.c_str()));
      refused.push_back(name);
    }
    static Net overflowing;
    overflowing = randomNet;
    overflowing.l3Bias[5] = INT32_MAX - 1000;
    ASSERT_TRUE(SaveNetFile(overflowing, (path + ".overflow").c_str()));
    refused.push_back(path + ".overflow");
    // Headers whose checksum holds but whose layout is none of ours: a later version, an unknown
    // layout, another number of buckets or of features.
    if (layout == kNetKing)
      for (const int field : {1, 2, 3, 4}) {
        std::string other = bytes;
        auto put = [&](size_t at, uint32_t v) {
          for (int i = 0; i < 4; i++) other[at + i] = char(v >> (8 * i));
        };
        const uint32_t values[] = {0, 4, 2, 9, 1260};
        put(4 * field, values[field]);
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < other.size(); i++)
          if (i < 40 || i >= 44) h = (h ^ uint8_t(other[i])) * 16777619u;
        put(40, h);
        write(other);
      }
    for (const std::string& p : refused) {
      EXPECT_FALSE(LoadNetFile(p.c_str())) << p;
      EXPECT_EQ(memcmp(&activeNet, &randomNet, sizeof(Net)), 0) << p;
    }
  }

  // A file of the first version (its checksum over the weights only) still loads, its scale
  // held to the same range.
  auto firstVersion = [&](std::string file, uint32_t scale) {
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; i++) file[at + i] = char(v >> (8 * i));
    };
    put(4, 1);
    put(24, scale);
    uint32_t h = 2166136261u;
    for (size_t i = 36; i < file.size(); i++) h = (h ^ uint8_t(file[i])) * 16777619u;
    put(32, h);
    return file;
  };
  refused.clear();
  write(firstVersion(bytes, 0));
  memset(&activeNet, 0, sizeof activeNet);
  EXPECT_FALSE(LoadNetFile(refused.back().c_str()));
  write(firstVersion(bytes, uint32_t(randomNet.scoreScale)));
  ASSERT_TRUE(LoadNetFile(refused.back().c_str()));
  EXPECT_EQ(memcmp(&activeNet, &randomNet, sizeof(Net)), 0);
}

// Whatever a net computes, its score stays clear of the mate range, as the hand-made terms do.
TEST(Nnue, OutputIsClampedToTheEvaluationBound) {
  RestoreNet restore;
  BuildKeyTables();
  SetupPosition(position, nullptr);
  for (const int bias : {1000000000, -1000000000}) {
    FillRandomNet(randomNet, 13);
    randomNet.outBias = bias;
    activeNet = randomNet;
    ClearNetAccumulators();
    EXPECT_EQ(NetEvaluateFresh(position), bias > 0 ? kEvalLimit : -kEvalLimit);
  }
}

// A net file is opened without waiting: a FIFO, or the standard input the protocol comes on, is
// refused at once in UCI and xboard alike, and the engine goes on reading its commands.
TEST(Nnue, NetFileThatWouldBlockIsRefused) {
  EngineFolder folder("quorvex-fifo");
  const std::string fifo = folder.path() + "/net.qxnn";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string line;
  for (const std::string& file : {fifo, std::string("/dev/stdin")}) {
    SCOPED_TRACE(file);
    EngineProcess uci;
    uci.Send("uci");
    uci.Send("setoption name EvalFile value " + file);
    uci.Send("isready");
    ASSERT_TRUE(uci.ReadUntil("info string net file " + file + " refused", line, 5));
    EXPECT_TRUE(uci.ReadUntil("readyok", line, 5));
    uci.Send("quit");
    EXPECT_EQ(uci.Wait(5), 0);
    EngineProcess xboard;
    xboard.Send("xboard");
    xboard.Send("option EvalFile=" + file);
    xboard.Send("ping 1");
    EXPECT_TRUE(xboard.ReadUntil("tellusererror net file " + file + " refused", line, 5));
    EXPECT_TRUE(xboard.ReadUntil("pong 1", line, 5));
  }
}

// The shipped net is built in and judges the start position nearly level. Its bytes pass the
// full checks, checksum included, which the start skips: the quick load gives the same net.
TEST(Nnue, ShippedNetIsBuiltIn) {
  if (!DefaultNetBytes()) GTEST_SKIP() << "this build has no net file";
  RestoreNet restore;
  static Net checked;
  ASSERT_TRUE(LoadNetBytes(DefaultNetBytes(), DefaultNetSize()));
  checked = activeNet;
  memset(&activeNet, 0, sizeof activeNet);
  ASSERT_TRUE(LoadBuiltInNet());
  EXPECT_EQ(memcmp(&activeNet, &checked, sizeof(Net)), 0);
  BuildKeyTables();
  SetupPosition(position, nullptr);
  const int score = NetEvaluate(mainWorker.net, position);
  EXPECT_GT(score, -40);
  EXPECT_LT(score, 60);
}

// The trainer, on a small slice of master games and a few self-play games, learns (its loss
// falls below that of the best constant guess) and writes a net the engine loads, whose scores
// are the float model's, for either layout; a king net is the same file when made again.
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
  const std::string data = dir + "/master.bin " + dir + "/self-0.bin " + dir + "/self-1.bin";
  for (const char* layout : {"plain", "king", "king"}) {
    SCOPED_TRACE(layout);
    const std::string net = dir + "/" + layout + ".qxnn";
    if (FILE* f = fopen(net.c_str(), "rb")) fclose(f), rename(net.c_str(), (net + ".first").c_str());
    run = RunCommand(tools + "/train --epochs 3 --batch 4096 --threads 2 --validation 0.05 --layout " + layout +
                     " --out " + net + " " + data);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(": learned"), std::string::npos) << run.out;
    const size_t at = run.out.find("the engine loads it; mean |engine - float| ");
    ASSERT_NE(at, std::string::npos) << run.out;
    // Rounding to integers costs such a small net some units (2-10, as the self-play games of
    // the search of the day fall); a net written or read wrong is off by a pawn (20) or more.
    EXPECT_LT(atof(run.out.c_str() + at + 43), 20.0) << run.out;
    ASSERT_TRUE(LoadNetFile(net.c_str()));
    EXPECT_EQ(activeNet.layout, strcmp(layout, "king") ? kNetPlain : kNetKing);
    BuildKeyTables();
    SetupPosition(position, nullptr);
    EXPECT_EQ(NetEvaluate(mainWorker.net, position), NetEvaluateFresh(position));
  }
  EXPECT_EQ(ReadFile(dir + "/king.qxnn"), ReadFile(dir + "/king.qxnn.first"));
}

// A king net started from the shipped plain net (its rows shared by every bucket) and not yet
// trained is the same net wherever it reads the board unmirrored: it scores every position of a
// game whose kings stand off their right-hand file as the shipped net does. A plain net started
// from it is the same file; a king net cannot start a plain one.
TEST(Nnue, TrainerStartsFromANet) {
  if (!DefaultNetBytes()) GTEST_SKIP() << "this build has no net file";
  RestoreNet restore;
  EngineFolder folder("quorvex-init");
  const std::string dir = folder.path();
  const std::string tools = QUORVEX_TOOLS_DIR;
  const std::string shipped = QUORVEX_SOURCE_DIR "/search/full/nnue/nets/default.qxnn";
  CommandRun run = RunCommand(tools + "/datagen master " QUORVEX_SOURCE_DIR
                                      "/book/data/ccpd_master_games.iccs.tsv.gz --games 20 --out " + dir + "/master.bin");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* layout : {"plain", "king"}) {
    run = RunCommand(tools + "/train --epochs 0 --layout " + layout + " --init " + shipped + " --out " + dir + "/" +
                     layout + ".qxnn " + dir + "/master.bin");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  EXPECT_EQ(ReadFile(dir + "/plain.qxnn"), ReadFile(shipped));
  run = RunCommand(tools + "/train --epochs 0 --layout plain --init " + dir + "/king.qxnn --out " + dir +
                   "/back.qxnn " + dir + "/master.bin");
  EXPECT_EQ(run.status, 2) << run.out;

  BuildKeyTables();
  SetupPosition(position, nullptr);
  uint32_t rng = 77;
  int differences = 0, compared = 0;
  for (int ply = 0; ply < 200; ply++) {
    // The right-hand file as each side sees it: file f for red, file d for black.
    const bool mirrored = SquareFile(position.kingSquare[kRed]) == 8 || SquareFile(position.kingSquare[kBlack]) == 6;
    if (!mirrored) {
      ASSERT_TRUE(LoadNetFile(shipped.c_str()));
      const int plain = NetEvaluateFresh(position);
      ASSERT_TRUE(LoadNetFile((dir + "/king.qxnn").c_str()));
      differences += NetEvaluateFresh(position) != plain;
      compared++;
    }
    TrimRecords(position);
    const std::vector<Move> legal = LegalMoves(position);
    if (legal.empty()) break;
    PlayMove(position, legal[NextRandom(rng) % legal.size()]);
  }
  EXPECT_EQ(differences, 0) << "over " << compared;
  EXPECT_GT(compared, 50);
  SetupPosition(position, nullptr);
}
