// SPDX-License-Identifier: GPL-3.0-or-later
// The full style's evaluation: colour and mirror symmetry, terms that point the right way, the
// linear form the tuner fits, and the tuner's reproducible output.
#include <gtest/gtest.h>

#include <string>

#include "board/keys.h"
#include "board/mirror.h"
#include "board/position.h"
#include "board/tables.h"
#include "search/classic/evaluate.h"
#include "search/classic/quiesce.h"
#include "search/full/eval_terms.h"
#include "search/full/eval_weights.h"
#include "search/full/evaluate.h"
#include "search/full/quiesce.h"
#include "search/full/nnue/net.h"
#include "search/search_state.h"
#include "tests/support.h"

namespace {

// Positions with every kind of term in play: openings, middle games with hollow and bottom
// cannons, crossed and paired pawns, lost guards, raised kings, bare end games, black to move.
const char* const kPositions[] = {
    "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1",
    "r1eakae1r/9/1ch3hc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C1H2/9/RHEAKAE1R b - - 0 1",
    "2eakae2/9/4c4/p3p3p/2p3p2/9/P1P1P1P1P/4C4/9/2EAKAE2 w - - 0 1",
    "3k1ae2/4a4/4e4/2PP5/9/6R2/9/4E4/4A4/2EAK1r1C w - - 0 1",
    "4k4/4a4/3a5/4P4/3P5/2h6/9/9/4p4/3K5 b - - 0 1",
    "2e1ka3/R3a4/h3e4/4H4/2p6/9/8c/4E4/4A4/2rAK1E2 w - - 0 1",
    "C2akae2/9/2h1e4/p3p1p1p/9/2P3r2/P3P3P/4E1H2/4A4/1R1K1AE2 b - - 0 1",
};

// The same position with the colours swapped: each piece turns colour and moves to the other
// side's rank of the same file, and the other side is to move.
void SwapColours(const BoardState& src, BoardState& dst) {
  dst.side = kRed;
  ClearBoard(dst);
  dst.ply = 0;
  for (int sq = 0; sq < 256; sq++) {
    const int p = src.squares[sq];
    if (kBoardSquare[sq] && p) PlacePiece(dst, (15 - SquareRow(sq)) * 16 + SquareFile(sq), p < 16 ? p + 8 : p - 8);
  }
  if (src.side == kRed) {
    dst.side = kBlack;
    XorKey(dst.key, SideToMoveKey);
  }
  dst.records[0] = MoveRecord{0, 0, uint8_t(KingUnderAttack(dst)), dst.key.slotKey};
  dst.recordCount = 1;
}

int PieceCount(const BoardState& pos) {
  int n = 0;
  for (int sq = 0; sq < 256; sq++) n += pos.squares[sq] != 0;
  return n;
}

int FullScore(const BoardState& pos) {
  position = pos;
  return EvaluateFull();
}

class EvaluateTest : public testing::Test {
 protected:
  // The hand-made terms, not the net: the tuner fits them and they stay the fallback.
  void SetUp() override {
    BuildKeyTables();
    netLoaded = false;
  }
  void TearDown() override {
    searchStyle = kStyleClassic;
    ResetNet();
  }
};

// Swapping the colours, or mirroring the board left to right, changes no score for the side to
// move, and turns every term count into its negative (colours) or leaves it (mirror).
TEST_F(EvaluateTest, SymmetricUnderColourSwapAndMirror) {
  for (const char* fen : kPositions) {
    BoardState pos, swapped, mirrored;
    SetUpFen(fen, pos);
    SwapColours(pos, swapped);
    MirrorInto(pos, mirrored);
    const int score = FullScore(pos);
    EXPECT_EQ(FullScore(swapped), score) << fen;
    EXPECT_EQ(FullScore(mirrored), score) << fen;
    EvalTrace a, b, c;
    TraceEvaluation(pos, a);
    TraceEvaluation(swapped, b);
    TraceEvaluation(mirrored, c);
    for (int t = 0; t < kEvalTermCount; t++) {
      EXPECT_EQ(b.term[t], -a.term[t]) << fen << " " << kEvalTermName[t];
      EXPECT_EQ(c.term[t], a.term[t]) << fen << " " << kEvalTermName[t];
    }
    EXPECT_EQ(b.phase, a.phase);
  }
}

// The score is the linear form the tuner fits: piece-square difference, tempo and the weighted
// counts and square-table entries (one for each piece) blended by phase. A term the search sees but the tuner does not would go untuned.
TEST_F(EvaluateTest, ScoreIsTheTunersLinearForm) {
  for (const char* fen : kPositions) {
    BoardState pos;
    SetUpFen(fen, pos);
    EvalTrace trace;
    TraceEvaluation(pos, trace);
    int mg = 0, eg = 0;
    for (int t = 0; t < kEvalTermCount; t++) {
      mg += kEvalWeight[t][0] * trace.term[t];
      eg += kEvalWeight[t][1] * trace.term[t];
    }
    for (int i = 0; i < trace.squares; i++) {
      const int kind = trace.square[i] / kSquareCount, index = trace.square[i] % kSquareCount;
      mg += kSquareWeight[kind][0][index] * trace.squareSign[i];
      eg += kSquareWeight[kind][1][index] * trace.squareSign[i];
    }
    EXPECT_EQ(trace.squares, PieceCount(pos)) << fen;
    const int red = trace.pieceSquare + (mg * trace.phase + eg * (kPhaseMax - trace.phase)) / kPhaseMax;
    EXPECT_EQ(FullScore(pos), (pos.side == kRed ? red : -red) + kTempo) << fen;
    EXPECT_EQ(trace.pieceSquare, pos.redSum - pos.blackSum);
  }
}

// Each case: a position and the same position with one thing changed at equal piece-square
// value; the term must see the change and the score must prefer the first.
TEST_F(EvaluateTest, TermsPointTheRightWay) {
  struct Case {
    const char* better;
    const char* worse;
    int term;
    int betterCount, worseCount;
  };
  const Case cases[] = {
      // In a middle game, a red cannon facing the black king on the open e-file, against one
      // on the d-file.
      {"rh1akaehr/9/9/9/9/9/9/4C4/9/RH1K1AEHR w - - 0 1", "rh1akaehr/9/9/9/9/9/9/3C5/9/RH1K1AEHR w - - 0 1",
       kTermHollowCannon, 1, 0},
      // A horse on c2 with its forward leg c3 free, against one stood on by its own pawn (the
      // pawn on g3 and c3 is worth the same).
      {"3akae2/9/4e4/9/9/9/6P2/2H6/9/3AKAE2 w - - 0 1", "3akae2/9/4e4/9/9/9/2P6/2H6/9/3AKAE2 w - - 0 1",
       kTermHorseLegBlocked, 0, 1},
      // Two red pawns side by side across the river, against the same two a file apart.
      {"3akae2/9/4e4/3PP4/9/9/9/9/9/3AKAE2 w - - 0 1", "3akae2/9/4e4/2P1P4/9/9/9/9/9/3AKAE2 w - - 0 1",
       kTermPawnPair, 1, 0},
  };
  for (const Case& c : cases) {
    BoardState better, worse;
    SetUpFen(c.better, better);
    SetUpFen(c.worse, worse);
    EvalTrace a, b;
    TraceEvaluation(better, a);
    TraceEvaluation(worse, b);
    EXPECT_EQ(a.term[c.term], c.betterCount) << c.better;
    EXPECT_EQ(b.term[c.term], c.worseCount) << c.worse;
    EXPECT_GT(FullScore(better) - better.redSum + better.blackSum, FullScore(worse) - worse.redSum + worse.blackSum)
        << c.better << " against " << c.worse;
  }
}

// Each style's capture search stands pat on its own evaluation: the classic one on the
// piece-square sums alone, whatever the full style adds, the full one on the full evaluation.
TEST_F(EvaluateTest, EachStyleStandsOnItsOwnEvaluation) {
  int differ = 0;
  for (const char* fen : kPositions) {
    SetUpFen(fen);
    if (position.records[position.recordCount - 1].inCheck) continue;
    const int classic = StaticScore(), full = EvaluateFull();
    EXPECT_EQ(Quiesce(classic - 1, classic), classic) << fen;
    EXPECT_EQ(FullQuiesce(full - 1, full), full) << fen;
    differ += classic != full;
  }
  EXPECT_GT(differ, 0);
}

// The tuner on a slice of the games, twice: the same file byte for byte, and a weight table.
TEST(Tuner, SameGamesGiveTheSameWeights) {
  const std::string out = testing::TempDir() + "quorvex-tune-";
  const std::string command = QUORVEX_TOOLS_DIR "/tune --games 120 --iterations 40 " QUORVEX_SOURCE_DIR
                              "/book/data/ccpd_master_games.iccs.tsv.gz -o ";
  const CommandRun first = RunCommand(command + out + "1.h");
  const CommandRun second = RunCommand(command + out + "2.h");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string a = ReadFile(out + "1.h"), b = ReadFile(out + "2.h");
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("constexpr int16_t kEvalWeight[kEvalTermCount][2]"), std::string::npos) << a;
  EXPECT_NE(a.find("// RooksLinked"), std::string::npos) << a;
  remove((out + "1.h").c_str());
  remove((out + "2.h").c_str());
}

}  // namespace
