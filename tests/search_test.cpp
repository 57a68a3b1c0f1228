// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/command_loop.h"
#include "protocol/engine_state.h"
#include "protocol/post_line.h"
#include "rules/legality.h"
#include "rules/move_limit.h"
#include "rules/movegen.h"
#include "search/classic/alphabeta.h"
#include "search/classic/evaluate.h"
#include "search/classic/picker.h"
#include "search/classic/quiesce.h"
#include "search/full/alphabeta.h"
#include "search/full/history.h"
#include "search/full/nnue/net.h"
#include "search/full/picker.h"
#include "search/full/rules.h"
#include "search/full/see.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/skill.h"
#include "search/transposition.h"
#include "search/win_chance.h"
#include "tests/support.h"

namespace {

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildKeyTables();
    BookCount = 0;
    postEnabled = 0;
    memset(mainWorker.historyScore, 0, sizeof mainWorker.historyScore);
    memset(mainWorker.killerMoves, 0, sizeof mainWorker.killerMoves);
    ClearFullHistory(mainWorker.fullHistory);
    TtClear();
    mainWorker.nodeCount = 0;
    SetupPosition(position, nullptr);
    searchListener = nullptr;
    searchReporter = PrintPostLine;
    ResetSearchLimits();
    tableKept = 0;
    searchStyle = kStyleClassic;
    moveAbortLimit = UINT32_MAX;
    SetSkillLevel(kSkillMax);
    // The same noise whatever ran before.
    SeedSearchRandomness(1);
  }
  void TearDown() override { SetSkillLevel(kSkillMax); }
};

TEST_F(SearchTest, TableStoreAndProbeRules) {
  int hashMove = -1;
  position.key = KeyTriple{0x12345, 1, 2};  // position A
  TtStore(kBoundExact, 50, 7, M("h2e2"));
  position.key = KeyTriple{0x12345, 3, 4};  // position B, same slot
  TtStore(kBoundExact, 60, 5, M("b2e2"));
  EXPECT_EQ(TtProbe(-100, 100, 1, hashMove), kNoScore);  // the deeper A stayed
  EXPECT_EQ(hashMove, 0);
  TtStore(kBoundExact, 60, 7, M("b2e2"));
  EXPECT_EQ(TtProbe(-100, 100, 7, hashMove), 60);
  EXPECT_EQ(hashMove, M("b2e2"));

  struct Store {
    int ply, bound, score, depth, move;
  };
  struct Probe {
    int ply, depth, alpha, beta;
  };
  constexpr int kNotKept = INT_MIN;
  struct Case {
    Store store;
    int heldAs;  // the score in the entry, or kNotKept when nothing was stored
    Probe probe;
    int expected;
  } cases[] = {
      // {store: ply, bound, score, depth, move}, held as, {probe: ply, depth, alpha, beta}, expected
      // Repetition-range scores without a move are not stored; with one, they are never used.
      {{3, kBoundExact, 9850, 4, 0}, kNotKept, {3, 4, -100, 100}, kNoScore},
      {{3, kBoundExact, 9850, 4, M("h2e2")}, 9853, {3, 4, -100, 100}, kNoScore},
      {{3, kBoundExact, 9900, 4, 0}, kNotKept, {3, 4, -100, 100}, kNoScore},
      {{3, kBoundExact, 9901, 4, 0}, 9904, {3, 4, -100, 100}, 9901},
      {{3, kBoundExact, -9850, 4, 0}, kNotKept, {3, 4, -100, 100}, kNoScore},
      // Mate scores are held relative to the position and used whatever the depth.
      {{3, kBoundExact, 9995, 2, M("h2e2")}, 9998, {5, 9, -100, 100}, 9993},
      {{2, kBoundExact, -9950, 2, M("h2e2")}, -9952, {2, 2, -100, 100}, -9950},
      // Bounds: usable only on the right side of the window; too shallow: no score.
      {{0, kBoundLower, 40, 4, M("h2e2")}, 40, {0, 4, -100, 50}, kNoScore},
      {{0, kBoundLower, 40, 4, M("h2e2")}, 40, {0, 4, -100, 40}, 40},
      {{0, kBoundUpper, 40, 4, M("h2e2")}, 40, {0, 4, 40, 100}, 40},
      {{0, kBoundUpper, 40, 4, M("h2e2")}, 40, {0, 4, 39, 100}, kNoScore},
      {{0, kBoundExact, 40, 4, M("h2e2")}, 40, {0, 4, 500, 600}, 40},
      {{0, kBoundExact, 40, 4, M("h2e2")}, 40, {0, 5, -100, 100}, kNoScore},
  };
  for (const Case& c : cases) {
    TtClear();
    position.key = KeyTriple{0x777, 5, 6};
    position.ply = c.store.ply;
    TtStore(c.store.bound, c.store.score, c.store.depth, c.store.move);
    const TtFields e = TtSlotFields(0x777);
    const bool stored = c.heldAs != kNotKept;
    EXPECT_EQ(e.bound != 0, stored) << c.store.score;
    if (stored) {
      EXPECT_EQ(e.score, c.heldAs) << c.store.score;
    }
    position.ply = c.probe.ply;
    EXPECT_EQ(TtProbe(c.probe.alpha, c.probe.beta, c.probe.depth, hashMove), c.expected) << c.store.score;
    EXPECT_EQ(hashMove, stored ? c.store.move : 0) << c.store.score;
  }
}

std::vector<Move> Serve(MovePicker& p) {
  std::vector<Move> served;
  for (Move m; (m = NextMove(p)) != 0;) served.push_back(m);
  EXPECT_EQ(NextMove(p), 0);
  return served;
}

MovePicker Primed(Move hash, Move k1, Move k2) {
  MovePicker p;
  p.hashMove = hash;
  p.killer1 = k1;
  p.killer2 = k2;
  p.stage = kPickHash;
  return p;
}

TEST_F(SearchTest, PickerStages) {
  MovePicker p = Primed(0, 0, 0);
  std::vector<Move> all = Serve(p);
  EXPECT_EQ(all.size(), 44u);
  int list[kMaxMoves];
  EXPECT_EQ(std::vector<Move>(list, list + ListMoves(position, list, 0)), all);  // stable: generation order

  mainWorker.historyScore[M("c3c4")] = 16;
  mainWorker.historyScore[M("a3a4")] = 9;
  p = Primed(M("h2e2"), M("b2e2"), 0);
  EXPECT_EQ(NextMove(p), M("h2e2"));
  EXPECT_EQ(p.stage, kPickKiller1);  // nothing generated yet
  std::vector<Move> rest = Serve(p);
  ASSERT_EQ(rest.size(), 43u);
  EXPECT_EQ(rest[0], M("b2e2"));
  EXPECT_EQ(rest[1], M("c3c4"));
  EXPECT_EQ(rest[2], M("a3a4"));
  EXPECT_EQ(std::count(rest.begin(), rest.end(), M("h2e2")), 0);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), M("b2e2")), 1);

  struct Case {
    Move hash, k1, k2;
    size_t served;
    Move first;
  } cases[] = {
      {M("h2e2"), M("h2e2"), 0, 44, M("h2e2")},      // hash = killer: served once
      {0, M("e0e2"), M("b2e2"), 44, M("b2e2")},      // a refused killer is passed over
      {0, M("b2e2"), M("b2e2"), 44, M("b2e2")},      // equal killers (never made by the update)
      {M("e0e2"), 0, 0, 44, M("c3c4")},              // a hash move that does not fit the board
  };
  for (const Case& c : cases) {
    p = Primed(c.hash, c.k1, c.k2);
    std::vector<Move> got = Serve(p);
    EXPECT_EQ(got.size(), c.served + (c.k1 == c.k2 && c.k1 ? 1 : 0));
    EXPECT_EQ(got[0], c.first);
  }
}

// Full's staged picker serves every move of the board once, whatever its killers, counter move
// and hash move hold: the hash move, the captures that do not lose, the playable killers and
// counter move, the other quiet moves by their scores, and the losing captures last.
TEST_F(SearchTest, FullPickerServesEachMoveOnceInItsStage) {
  // Red's rook takes a free horse (c0) or one the pawn guards (c5, a loss); the cannon takes
  // the advisor the king guards (a loss).
  SetUpFen("3akr3/4a4/4e4/2p6/2h6/9/9/2R1C4/9/2hK5 w");
  enum { kHash, kGoodCapture, kSpecial, kQuiet, kBadCapture };
  struct Case {
    const char *hash, *killer1, *killer2, *counter;
  } cases[] = {
      {"", "", "", ""},
      {"c2c3", "e2e1", "c2c1", "d0e0"},  // all four playable quiet moves
      {"c2c5", "e2e5", "e2e1", "e2e1"},  // capture as hash and as killer; counter = killer
      {"a0a1", "e2e1", "a3a4", ""},      // hash and killer that fit no piece here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash + std::string(" ") + c.killer1);
    BoardState& pos = position;
    mainWorker.killerMoves[pos.ply][0] = *c.killer1 ? M(c.killer1) : 0;
    mainWorker.killerMoves[pos.ply][1] = *c.killer2 ? M(c.killer2) : 0;
    // A quiet score for each quiet move, so that their order is checked.
    int list[kMaxMoves];
    const int count = ListMoves(pos, list, 0);
    for (int i = 0; i < count; i++) mainWorker.historyScore[list[i]] = (list[i] * 7919) % 1000 - 500;
    // The counter move hangs on the move before: a black move made and taken back gives none, so
    // plant one for the piece-to of the last record (none at the root: -1).
    FullPly& before = PlyAt(mainWorker.fullHistory, pos.ply - 1);
    before.pieceTo = 5;
    mainWorker.fullHistory.counterMoves[5] = uint16_t(*c.counter ? M(c.counter) : 0);

    FullMovePicker p;
    StartFullPicker(p, *c.hash ? M(c.hash) : 0);
    std::vector<Move> served;
    std::vector<int> kinds;
    for (Move m; (m = NextFullMove(p)) != 0;) {
      served.push_back(m);
      const bool capture = pos.squares[MoveTo(m)] != 0;
      const bool special = m == p.killer1 || m == p.killer2 || m == p.counterMove;
      int kind = capture ? (See(m) >= 0 ? kGoodCapture : kBadCapture) : special ? kSpecial : kQuiet;
      if (served.size() == 1 && *c.hash && m == M(c.hash)) kind = kHash;
      kinds.push_back(kind);
    }
    std::vector<Move> want(list, list + count);
    std::sort(want.begin(), want.end());
    std::vector<Move> got = served;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
    for (size_t i = 1; i < served.size(); i++) {
      if (kinds[i] == kQuiet && kinds[i - 1] == kQuiet) {
        EXPECT_GE(QuietScore(served[i - 1]), QuietScore(served[i])) << MoveToText(served[i]);
      }
    }
    before.pieceTo = -1;
  }
}

TEST_F(SearchTest, CapturesSortByGain) {
  EXPECT_EQ(CaptureGain(position, M("b2b9")), 21);
  EXPECT_EQ(CaptureGain(position, M("h2h9")), 21);
  // Pawn, cannon, horse, rook and king each capturing.
  SetUpFen("3k5/9/9/9/2r6/2PhC4/2r1H4/3R5/4p4/3K5 w");
  int list[kMaxMoves];
  int n = ListMoves(position, list, 1);
  SortByGain(list, n);
  std::vector<int> gains;
  for (int i = 0; i < n; i++) gains.push_back(CaptureGain(position, list[i]));
  for (int i = 1; i < n; i++) EXPECT_GE(gains[i - 1], gains[i]);
  EXPECT_EQ(gains.front(), 30);  // the pawn takes the rook
}

TEST_F(SearchTest, ExchangeValues) {
  // Values: rook 210, horse and cannon 95, pawn 20.
  struct Case {
    const char* fen;
    const char* move;
    int value;
  } cases[] = {
      // The cannon takes the rook over its screen; the horse on d7 has its leg on d6 blocked,
      // then free, and takes the cannon back.
      {"4k4/9/3h5/3p5/4r4/9/4P4/4C4/9/3K5 w", "e2e5", 210},
      {"4k4/9/3h5/9/4r4/9/4P4/4C4/9/3K5 w", "e2e5", 115},
      // A rook takes a pawn that a cannon guards over the horse on a8; a second rook behind the
      // first takes back: pawn and cannon for a rook.
      {"c3k4/h8/9/p8/9/9/9/9/9/R2K5 w", "a0a6", -190},
      {"c3k4/h8/9/p8/9/9/9/9/R8/R2K5 w", "a1a6", -95},
      // The horse takes a pawn the elephant guards, and with the elephant's eye d8 blocked.
      {"2e1k4/9/4p4/9/3H5/9/9/9/9/3K5 w", "d5e7", -75},
      {"2e1k4/3h5/4p4/9/3H5/9/9/9/9/3K5 w", "d5e7", 20},
      // A pawn across the river takes back sideways; one on its own half cannot.
      {"4k4/9/9/9/9/3ph4/9/9/9/3KR4 w", "e0e4", -115},
      {"4k4/9/9/9/3p5/4h4/9/9/9/3KR4 w", "e0e4", 95},
  };
  for (const Case& c : cases) {
    SetUpFen(c.fen);
    EXPECT_EQ(See(M(c.move)), c.value) << c.fen << " " << c.move;
  }
}

TEST_F(SearchTest, Repetition) {
  EXPECT_EQ(RepetitionFlags(1), 0);
  Play({"b2b9"});
  EXPECT_EQ(RepetitionFlags(1), 0);  // a capture ends the walk

  SetupPosition(position, nullptr);
  Play({"h0g2", "h9g7", "g2h0"});
  EXPECT_EQ(RepetitionFlags(1), 0);
  Play({"g7h9"});
  EXPECT_EQ(RepetitionFlags(1), kRepFound);
  EXPECT_EQ(RepetitionFlags(3), 0);
  Play({"h0g2", "h9g7", "g2h0", "g7h9"});
  EXPECT_EQ(RepetitionFlags(3), 0);  // seen twice before
  Play({"h0g2", "h9g7", "g2h0", "g7h9"});
  EXPECT_EQ(RepetitionFlags(3), kRepFound);

  // A null move hides what lies behind it.
  SetupPosition(position, nullptr);
  Play({"h0g2"});
  PlayNullMove(position);
  Play({"g2h0"});
  PlayNullMove(position);
  EXPECT_EQ(RepetitionFlags(1), 0);

  // Red checks with every move: red to move loses, black to move wins.
  SetUpFen("4k4/R8/9/9/9/9/9/9/9/3K5 w");
  Play({"a8a9", "e9e8", "a9a8", "e8e9"});
  EXPECT_EQ(RepetitionFlags(1), kRepFound | kRepOwnChecks);
  position.ply = 5;
  EXPECT_EQ(RepetitionScore(RepetitionFlags(1)), -9895);
  Play({"a8a9"});
  EXPECT_EQ(RepetitionFlags(1), kRepFound | kRepOppChecks);
  position.ply = 4;
  EXPECT_EQ(RepetitionScore(RepetitionFlags(1)), 9896);

  struct Case {
    int flags, ply, score;
  } cases[] = {{1, 2, -20}, {1, 3, 20}, {7, 2, -20}, {7, 3, 20}, {3, 0, -9900}, {5, 64, 9836}};
  for (const Case& c : cases) {
    position.ply = c.ply;
    EXPECT_EQ(RepetitionScore(c.flags), c.score) << c.flags << " at " << c.ply;
  }
}

TEST_F(SearchTest, QuiescenceStandsPatAndSeesMate) {
  SetUpFen("3k5/9/9/9/9/9/9/9/9/4K4 w");
  position.redSum = 1000;
  position.blackSum = 990;
  EXPECT_EQ(StaticScore(), 13);
  EXPECT_EQ(Quiesce(-kMateScore, kMateScore), 13);
  EXPECT_EQ(mainWorker.nodeCount, 1);
  EXPECT_EQ(Quiesce(-kMateScore, 5), 13);  // at or above beta: at once

  // A hanging rook is taken; the side to move never scores below its stand-pat.
  SetUpFen("3k5/9/9/9/4r4/9/9/9/4R4/3K5 w");
  int stand = StaticScore();
  EXPECT_GT(Quiesce(-kMateScore, kMateScore), stand);

  // Mated in check: worse the nearer the root; at the ply limit just the static score.
  SetUpFen("3k5/9/9/9/9/9/9/9/r8/r3K4 w");
  ASSERT_TRUE(position.records[0].inCheck);
  position.ply = 5;
  EXPECT_EQ(Quiesce(-kMateScore, kMateScore), -9995);
  position.ply = kMaxPly;
  EXPECT_EQ(Quiesce(-kMateScore, kMateScore), StaticScore());
}

TEST_F(SearchTest, FullWidthEdges) {
  SetUpFen("3k5/9/9/9/4r4/9/9/9/4R4/3K5 w");
  EXPECT_EQ(AlphaBeta(-100, 100, 0, 0), Quiesce(-100, 100));

  // The mated side scores by ply and leaves the table alone.
  SetUpFen("3k5/9/9/9/9/9/9/9/r8/r3K4 w");
  position.ply = 3;
  TtEntry before = transpositionTable[position.key.slotKey & kTtMask];
  EXPECT_EQ(AlphaBeta(-kMateScore, kMateScore, 2, 0), -9997);
  EXPECT_EQ(memcmp(&before, &transpositionTable[position.key.slotKey & kTtMask], sizeof before), 0);

  // At the ply limit: the static score, the table not even asked.
  SetupPosition(position, nullptr);
  position.ply = 3;
  TtStore(kBoundExact, 77, 9, 0);
  mainWorker.nodeCount = 0;
  EXPECT_EQ(AlphaBeta(-100, 100, 4, 0), 77);  // a usable table score comes first
  EXPECT_EQ(mainWorker.nodeCount, 1);
  position.ply = kMaxPly;
  EXPECT_EQ(AlphaBeta(-100, 100, 4, 0), StaticScore());
}

// Full's search of a node without the table's move (the singular test) leaves the node's entry
// as it was, and when the move left out is the only legal one it scores below its window
// rather than as mated.
TEST_F(SearchTest, FullSearchWithoutTheTableMoveStoresNothing) {
  searchStyle = kStyleFull;
  const struct {
    const char *fen, *move;
    bool onlyMove;
  } cases[] = {
      {"3k5/9/9/9/1C7/9/9/9/r8/r3K4 w", "b5b0", true},  // the cannon's block is the one move
      {kStartFen, "h2e2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUpFen(c.fen);
    ASSERT_EQ(LegalMoves(position).size() == 1, c.onlyMove);
    position.ply = 2;
    TtStore(kBoundLower, 30, 2, M(c.move));  // shallower than the search: a store would replace it
    const TtEntry before = transpositionTable[position.key.slotKey & ttMask];
    PlyAt(mainWorker.fullHistory, position.ply).excluded = M(c.move);
    const int s = FullAlphaBeta(19, 20, 5, 1);
    PlyAt(mainWorker.fullHistory, position.ply).excluded = 0;
    if (c.onlyMove) {
      EXPECT_EQ(s, 19);
    }
    EXPECT_EQ(memcmp(&before, &transpositionTable[position.key.slotKey & ttMask], sizeof before), 0);
  }
  searchStyle = kStyleClassic;
}

// Stores an exact result for the position after the move (or after a null move, for 0), from
// the point of view of the side that made it.
void StoreChild(Move m, int scoreForMover) {
  if (m)
    ASSERT_TRUE(PlayMove(position, m));
  else
    PlayNullMove(position);
  TtStore(kBoundExact, -scoreForMover, 20, 0);
  if (m)
    TakeBackMove(position);
  else
    TakeBackNullMove(position);
}

TEST_F(SearchTest, NullMoveConditions) {
  // The null-move child is found in the table at -150: the node returns 150 against beta 100.
  struct Case {
    const char* fen;
    int noNull, ownSum;
    bool tried;
  } cases[] = {
      {"3k5/9/9/9/9/9/9/9/4R4/4K4 w", 0, 401, true},
      {"3k5/9/9/9/9/9/9/9/4R4/4K4 w", 1, 401, false},
      {"3k5/9/9/9/9/9/9/9/4R4/4K4 w", 0, 400, false},
      {"3k5/9/9/9/9/9/9/9/4r4/4K4 w", 0, 401, false},  // in check
  };
  for (const Case& c : cases) {
    TtClear();
    SetUpFen(c.fen);
    position.redSum = c.ownSum;
    StoreChild(0, 150);
    int s = AlphaBeta(50, 100, 4, c.noNull);
    EXPECT_EQ(s == 150, c.tried) << c.fen << " noNull " << c.noNull << " sum " << c.ownSum;
  }
}

TEST_F(SearchTest, PrincipalVariationResearchAndUpdates) {
  // Three legal moves, served in generation order: a3a4, d0d1, d0e0. Each child's result is in
  // the table, so every call on a child counts one node and nothing else.
  const char* fen = "5k3/9/9/9/9/9/P8/9/9/3K5 w";
  const Move moves[3] = {M("a3a4"), M("d0d1"), M("d0e0")};
  struct Case {
    int scores[3];
    int result, nodes;
  } cases[] = {
      {{5, 11, 50}, 50, 5},   // 11 lands inside (10, 50): searched again; 50 cuts off at once
      {{5, 10, 60}, 60, 4},   // 10 is not above alpha: no second search
      {{20, 30, 5}, 30, 5},   // alpha rose to 20: 30 lands inside
      {{60, 70, 80}, 60, 2},  // the first move cuts off
  };
  for (const Case& c : cases) {
    TtClear();
    memset(mainWorker.killerMoves, 0, sizeof mainWorker.killerMoves);
    memset(mainWorker.historyScore, 0, sizeof mainWorker.historyScore);
    SetUpFen(fen);
    for (int i = 0; i < 3; i++) StoreChild(moves[i], c.scores[i]);
    mainWorker.nodeCount = 0;
    EXPECT_EQ(AlphaBeta(10, 50, 4, 1), c.result) << c.scores[0] << " " << c.scores[1] << " " << c.scores[2];
    EXPECT_EQ(mainWorker.nodeCount, c.nodes) << c.scores[0] << " " << c.scores[1] << " " << c.scores[2];
  }

  // After a cut-off at depth 4: history grows by 16, the move enters killer slot 0, the old slot 0
  // moves to slot 1; a cut-off move already in slot 1 swaps the two.
  TtClear();
  SetUpFen(fen);
  for (int i = 0; i < 3; i++) StoreChild(moves[i], i == 2 ? 50 : 5);
  memset(mainWorker.historyScore, 0, sizeof mainWorker.historyScore);
  mainWorker.killerMoves[0][0] = M("h2e2");
  mainWorker.killerMoves[0][1] = 0;
  AlphaBeta(10, 50, 4, 1);
  EXPECT_EQ(mainWorker.historyScore[moves[2]], 16);
  EXPECT_EQ(mainWorker.killerMoves[0][0], moves[2]);
  EXPECT_EQ(mainWorker.killerMoves[0][1], M("h2e2"));
  mainWorker.killerMoves[0][0] = M("h2e2");
  mainWorker.killerMoves[0][1] = moves[2];
  transpositionTable[position.key.slotKey & kTtMask] = TtEntry{};
  mainWorker.nodeCount = 0;
  AlphaBeta(10, 50, 4, 1);
  EXPECT_EQ(mainWorker.nodeCount, 2);  // the killer is tried first and cuts off
  EXPECT_EQ(mainWorker.killerMoves[0][0], moves[2]);
  EXPECT_EQ(mainWorker.killerMoves[0][1], M("h2e2"));
  // A node that fails low stores an upper bound without a move and updates nothing.
  TtClear();
  for (int i = 0; i < 3; i++) StoreChild(moves[i], 0);
  memset(mainWorker.historyScore, 0, sizeof mainWorker.historyScore);
  AlphaBeta(10, 50, 4, 1);
  EXPECT_EQ(TtSlotFields(position.key.slotKey & kTtMask).bound, kBoundUpper);
  EXPECT_EQ(TtSlotFields(position.key.slotKey & kTtMask).move, 0);
  for (Move m : moves) EXPECT_EQ(mainWorker.historyScore[m], 0);
}

TEST_F(SearchTest, RootShortcuts) {
  // Stalemate: no text, nothing made, nothing printed.
  SetUpFen("4r4/9/9/9/9/9/9/9/8r/3K5 w");
  postEnabled = 1;
  BoardState before = position;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ThinkMove(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(memcmp(position.squares, before.squares, 256), 0);
  EXPECT_EQ(position.recordCount, 1);

  // A single reply is played without searching.
  SetUpFen("4rk3/9/9/9/9/9/9/9/9/3K5 w");
  mainWorker.nodeCount = 123;
  testing::internal::CaptureStdout();
  const char* text = ThinkMove();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "d0d1");
  EXPECT_EQ(mainWorker.nodeCount, 123);
  EXPECT_EQ(position.side, kBlack);

  // Mate in one: found at depth 1 (the check extension looks one ply deeper), shown as a mate
  // in one and played at once.
  SetUpFen("4k4/R8/9/9/9/9/9/9/9/1R3K3 w");
  moveTimeLimit = 1000000;
  mainWorker.nodeCount = 0;
  testing::internal::CaptureStdout();
  text = ThinkMove();
  EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStdout(), std::regex(" 1 100001 +[0-9]+ +[0-9]+ b0b9\n")));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "b0b9");
  EXPECT_EQ(position.records[position.recordCount - 1].move, M("b0b9"));
  EXPECT_EQ(position.side, kBlack);
}

TEST_F(SearchTest, RootDeepensUntilTheLimitAndPosts) {
  moveTimeLimit = 1;
  postEnabled = 1;
  testing::internal::CaptureStdout();
  const char* text = ThinkMove();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(text, nullptr);
  // Every line is a post line; the last names the move played.
  int lines = 0;
  char last[16] = "";
  for (size_t at = 0; at < out.size(); lines++) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    int depth, score, nodes;
    float time;
    ASSERT_EQ(sscanf(line.c_str(), "%d %d %f %d %15s", &depth, &score, &time, &nodes, last), 5) << line;
    EXPECT_EQ(depth, lines + 1);
    at = end + 1;
  }
  EXPECT_GE(lines, 1);
  EXPECT_STREQ(last, text);

  char buf[128];
  FormatPostLine(buf, sizeof buf, 5, 148, 1234, 56789, "h2e2");
  EXPECT_STREQ(buf, " 5    148    123    56789 h2e2\n");
}

// Every iteration's report, as a front end receives them.
std::vector<SearchReport> reports;
void KeepReport(const SearchReport& r) { reports.push_back(r); }

// The positions of the perft file, FEN text only.
std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  std::ifstream in(QUORVEX_TEST_DATA "/perft.epd");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find(';')));
  return fens;
}

// Every principal variation reported, in every position of the perft file and along a game,
// replays move by move on the board it was searched on, is no longer than the search reached,
// and starts with the move the iteration chose; in both styles, the full one's deeper
// iterations searched in aspiration windows that fail low and high.
// Full's search judges a repetition by checks and chases: the chaser loses (whoever is to move
// at the repeated position), a repetition without one is a draw; and the side that would lose
// by repeating once more steers into the repetition.
TEST_F(SearchTest, FullScoresAPerpetualChaseAsALossForTheChaser) {
  struct Case {
    const char* fen;
    std::vector<const char*> cycle;
    bool redChases;
  } cases[] = {
      {"5k3/9/9/9/1r7/2H6/9/9/9/3K5 w", {"c4d6", "b5a5", "d6c4", "a5b5"}, true},  // an unprotected rook
      {"5k3/4h4/9/9/9/2P1P4/9/2C6/9/3K5 w", {"c2e2", "e8c7", "e2c2", "c7e8"}, true},  // over the pawns
      {"5k3/9/9/9/1c5r1/2H6/9/9/9/3K5 w", {"c4d6", "b5a5", "d6c4", "a5b5"}, false},  // a protected cannon
  };
  searchStyle = kStyleFull;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUpFen(c.fen);
    Play(c.cycle);
    position.ply = 4;  // red to move, back where it started
    EXPECT_EQ(FullRuleScore(), c.redChases ? 4 - kRepLossScore : -kDrawPenalty);
    EXPECT_EQ(FullAlphaBeta(-kMateScore, kMateScore, 3, 0), FullRuleScore());
    Play({c.cycle[0]});  // the chase again: black to move wins
    position.ply = 5;
    EXPECT_EQ(FullRuleScore(), c.redChases ? kRepLossScore - 5 : kDrawPenalty);
  }

  // Black completes the repetition that red's chase makes, a win worth more than any material;
  // a move earlier, red turns away from the chase that would let it.
  mainWorker.searchLimits.depth = 4;
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  struct Line {
    std::vector<const char*> moves;
    const char* best;   // the move searched best, or null for any but avoid
    const char* avoid;
  } lines[] = {{{"c4d6", "b5a5", "d6c4"}, "a5b5", nullptr}, {{"c4d6", "b5a5"}, nullptr, "d6c4"}};
  for (const Line& l : lines) {
    TtClear();
    SetUpFen(cases[0].fen);
    Play(l.moves);
    reports.clear();
    ASSERT_EQ(Think(0), kThinkMoved);
    if (l.best) {
      EXPECT_EQ(mainWorker.rootBestMove, M(l.best));
      EXPECT_EQ(reports.back().score, kRepLossScore - 1);
    } else {
      EXPECT_NE(mainWorker.rootBestMove, M(l.avoid));
      EXPECT_GT(reports.back().score, -kMateBound);
    }
  }
  searchStyle = kStyleClassic;
}

// Full's search knows the move limit: a quiet move that reaches it is a draw, which the side
// ahead avoids (by a check, which does not count, or a pawn's step forward) and the side behind
// seeks.
TEST_F(SearchTest, FullDrawsAtTheMoveLimit) {
  searchStyle = kStyleFull;
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  mainWorker.searchLimits.depth = 8;
  struct Case {
    int ruleMoves;
    bool redToMove;
  } cases[] = {{0, true}, {2, true}, {0, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule moves " << c.ruleMoves << (c.redToMove ? " red" : " black"));
    searchRuleMoves = c.ruleMoves;
    TtClear();
    SeedSearchRandomness(1);
    // Three plies counted, one move short of a limit of two moves a side.
    if (c.redToMove) {
      SetUpFen("5k3/4a4/3a5/9/9/9/2P6/9/9/1R2K4 b");
      Play({"f9e9", "b0b1", "e9f9"});
    } else {
      SetUpFen("5k3/4a4/3a5/9/9/9/2P6/9/9/1R2K4 w");
      Play({"b0b1", "f9e9", "b1b2"});
    }
    ASSERT_EQ(MoveLimitCount(position), 3);
    reports.clear();
    const BoardState root = position;
    ASSERT_EQ(Think(0), kThinkMoved);
    const int score = reports.back().score;
    BoardState pos = root;
    const Move m = mainWorker.rootBestMove;
    const bool resets = ResetsMoveLimit(pos, m);
    ASSERT_TRUE(PlayMove(pos, m));
    const int count = NextMoveLimitCount(3, resets, pos.records[pos.recordCount - 1].inCheck, false);
    if (c.redToMove) {
      EXPECT_GT(score, 150);
      // With the limit on, the winning side never plays into it (without, any winning move does).
      if (c.ruleMoves) {
        EXPECT_FALSE(MoveLimitReached(count, 2)) << MoveToText(m);
      }
      // A quiet rook move wins without the limit and draws with it.
      position = root;
      position.ply = 0;
      Play({"b1b6"});
      const int quiet = -FullAlphaBeta(-kMateScore, kMateScore, 4, 0);
      if (c.ruleMoves)
        EXPECT_EQ(quiet, -kDrawPenalty);
      else
        EXPECT_GT(quiet, 150);
    } else if (c.ruleMoves) {
      EXPECT_TRUE(MoveLimitReached(count, 2)) << MoveToText(m);
      EXPECT_LE(std::abs(score), kDrawPenalty + 8);
    } else {
      EXPECT_LT(score, -150);
    }
  }
  // A side left without a move still loses at the limit: red's rook, the limit reached on its
  // move, takes black's last square.
  searchRuleMoves = 1;
  TtClear();
  SetUpFen("9/3k5/R8/9/9/9/9/9/9/4K4 b");
  Play({"d8d9"});
  reports.clear();
  ASSERT_EQ(Think(0), kThinkMoved);
  EXPECT_EQ(mainWorker.rootBestMove, M("a7a8"));
  EXPECT_EQ(reports.back().score, kMateScore - 1);
  searchRuleMoves = kDefaultRuleMoves;
  searchStyle = kStyleClassic;
}

TEST_F(SearchTest, EveryPvIsLegalAndNoLongerThanTheSearch) {
  std::vector<std::string> fens = PerftFens();
  ASSERT_GE(fens.size(), 20u);
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  int lines = 0, longest = 0;
  for (const int style : {kStyleClassic, kStyleFull}) {
    for (const std::string& fen : fens) {
      searchStyle = style;
      mainWorker.searchLimits.depth = style == kStyleFull ? 8 : 6;
      SetUpFen(fen.c_str());
      // The engine plays a few moves from each position, so later searches start from a game.
      for (int move = 0; move < 4; move++) {
        reports.clear();
        const BoardState root = position;
        mainWorker.nodeCount = 0;
        if (Think(1) != kThinkMoved) break;
        for (const SearchReport& r : reports) {
          BoardState pos = root;
          ASSERT_GE(r.pvLength, 1) << fen;
          EXPECT_LE(r.pvLength, r.selDepth) << fen;
          for (int i = 0; i < r.pvLength; i++) {
            ASSERT_TRUE(IsPseudoLegal(pos, r.pv[i]) && PlayMove(pos, r.pv[i]))
                << fen << " depth " << r.depth << " move " << i << " " << MoveToText(r.pv[i]);
          }
          longest = std::max(longest, r.pvLength);
          lines++;
        }
        // A single reply is played unsearched.
        BoardState pos = root;
        if (LegalMoves(pos).size() == 1) continue;
        ASSERT_FALSE(reports.empty()) << fen;
        EXPECT_EQ(reports.back().pv[0], mainWorker.rootBestMove) << fen;
      }
    }
  }
  searchStyle = kStyleClassic;
  EXPECT_GT(lines, 100);
  EXPECT_GE(longest, 6);
}

// A mate in two is reported as 100002, with the whole mating line.
TEST_F(SearchTest, MateInTwoShownAsMate) {
  SetUpFen("3k5/4a4/9/9/9/9/9/9/9/R3K3R w");
  searchReporter = KeepReport;
  reports.clear();
  moveTimeLimit = UINT32_MAX;
  ASSERT_EQ(Think(0), kThinkMoved);
  ASSERT_FALSE(reports.empty());
  const SearchReport& last = reports.back();
  EXPECT_EQ(MateMoves(last.score), 2);
  EXPECT_EQ(PostScore(last.score), 100002);
  ASSERT_EQ(last.pvLength, 3);
  BoardState pos = position;
  for (int i = 0; i < last.pvLength; i++) ASSERT_TRUE(PlayMove(pos, last.pv[i]));
  EXPECT_TRUE(LegalMoves(pos).empty());
  // The scores a mated side sees: mated in N moves shows -100000 - N.
  EXPECT_EQ(PostScore(4 - kMateScore), -100002);
  EXPECT_EQ(PostScore(2 - kMateScore), -100001);
  EXPECT_EQ(PostScore(kMateScore - 3), 100002);
  EXPECT_EQ(PostScore(kRepLossScore - 5), 100003);
  EXPECT_EQ(PostScore(-37), -148);
}

extern int pollsLeft, stopWith;
void StopAfterPolls(int);

// Both styles find the shortest mate and show its whole line, on a fresh table and on the
// table of an earlier search of the same position (the full style keeps it): the full one
// deepens past the first, longer mate its pruning finds. A mate asked for ("go mate N") is
// found in N moves or fewer, and analysis goes on deepening past a mate.
TEST_F(SearchTest, ShortestMateAndTheMateAskedFor) {
  const struct {
    const char* fen;
    int moves;
  } kMates[] = {
      {"3aka3/9/4e4/9/9/9/9/9/9/R2K1R3 w", 4},
      {"3k5/4a4/9/9/9/9/9/9/9/R3K3R w", 2},
  };
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  for (int style : {kStyleClassic, kStyleFull})
    for (const auto& mate : kMates) {
      searchStyle = style;
      TtClear();
      for (int asked : {0, mate.moves, mate.moves + 1})
        for (int run = 0; run < 2; run++) {
          SCOPED_TRACE(testing::Message() << style << " " << mate.fen << " mate " << asked << " run " << run);
          SetUpFen(mate.fen);
          ResetSearchLimits();
          mainWorker.searchLimits.mate = asked;
          if (asked) mainWorker.searchLimits.depth = 2 * asked;
          reports.clear();
          ASSERT_EQ(Think(0), kThinkMoved);
          ASSERT_FALSE(reports.empty());
          const SearchReport& last = reports.back();
          // A mate asked for ends the search at the first mate that short: past the shortest,
          // the one found may be longer (which one depends on the root's noise).
          const int found = MateMoves(last.score);
          if (asked > mate.moves) {
            EXPECT_GE(found, mate.moves);
            EXPECT_LE(found, asked);
          } else {
            EXPECT_EQ(found, mate.moves);
          }
          ASSERT_EQ(last.pvLength, 2 * found - 1);
          BoardState pos = position;
          for (int i = 0; i < last.pvLength; i++) ASSERT_TRUE(PlayMove(pos, last.pv[i]));
          EXPECT_TRUE(LegalMoves(pos).empty());
        }
    }
  // Analysis of the mate in four deepens on past the mate's plies until it is stopped.
  searchStyle = kStyleFull;
  SetUpFen(kMates[0].fen);
  ResetSearchLimits();
  mainWorker.searchLimits.infinite = 1;
  searchListener = StopAfterPolls;
  pollsLeft = 200;
  stopWith = kStopAndPlay;
  reports.clear();
  ASSERT_EQ(Think(0), kThinkMoved);
  ASSERT_FALSE(reports.empty());
  EXPECT_GT(reports.back().depth, 2 * 7);
  searchListener = nullptr;
  searchStyle = kStyleClassic;
}

// The full style keeps its table from one search to the next; searched again and again, the
// same position still shows its whole line at every depth (no cut from the table on the
// principal line), and the move has a reply to ponder on.
TEST_F(SearchTest, FullLineStaysWholeWithAReusedTable) {
  searchStyle = kStyleFull;
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  for (const char* fen : {kStartFen, "2eakae2/9/1ch4c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C1H2/9/RHEAKAE1R w"}) {
    SetUpFen(fen);
    if (fen == kStartFen) Play({"h2e2"});
    for (int run = 0; run < 3; run++) {
      mainWorker.searchLimits.depth = 10;
      reports.clear();
      ASSERT_EQ(Think(0), kThinkMoved);
      // Every depth reports once, and again for a new best move found past the first second
      // (as a slow sanitizer build may).
      ASSERT_GE(int(reports.size()), 10);
      EXPECT_EQ(reports.back().depth, 10);
      for (const SearchReport& r : reports) EXPECT_GE(r.pvLength, r.depth) << fen << " run " << run << " depth " << r.depth;
      EXPECT_GE(mainWorker.rootPvLength, 2) << fen << " run " << run;
      EXPECT_EQ(mainWorker.rootPv[0], mainWorker.rootBestMove);
    }
  }
  searchStyle = kStyleClassic;
}

// A depth limit stops the deepening there, also with all the time in the world.
TEST_F(SearchTest, DepthLimit) {
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  for (int limit : {1, 3, 5}) {
    reports.clear();
    SetupPosition(position, nullptr);
    mainWorker.searchLimits.depth = limit;
    ASSERT_EQ(Think(0), kThinkMoved);
    ASSERT_EQ(int(reports.size()), limit);
    EXPECT_EQ(reports.back().depth, limit);
  }
}

// A listener that stops the search after a number of polls; the play request keeps a move,
// the drop gives none and leaves the board as it was.
int pollsLeft, stopWith;
void StopAfterPolls(int) {
  if (--pollsLeft == 0) StopSearch(stopWith);
}

// A Full node whose search is stopped midway returns at once: the scores of its unfinished
// children mean nothing, so neither it nor the capture searches below store them in the table
// (which the next search keeps) or credit a move by them.
TEST_F(SearchTest, FullNodeStoppedMidwayStoresNothing) {
  searchStyle = kStyleFull;
  searchListener = StopAfterPolls;
  stopWith = kStopAndPlay;
  for (int polls : {1, 3}) {
    SCOPED_TRACE(polls);
    SetupPosition(position, nullptr);
    TtClear();
    mainWorker.searchAborted = 0;
    mainWorker.nodeCount = 1;
    pollsLeft = polls;
    FullAlphaBeta(-kMateScore, kMateScore, 12, 0);
    ASSERT_TRUE(mainWorker.searchAborted);
    int hashMove;
    EXPECT_EQ(TtProbe(-kMateScore, kMateScore, 0, hashMove), kNoScore);
    EXPECT_EQ(hashMove, 0);
  }
  mainWorker.searchAborted = 0;
  searchListener = nullptr;
  searchStyle = kStyleClassic;
}

TEST_F(SearchTest, ListenerStopsTheSearch) {
  searchListener = StopAfterPolls;
  mainWorker.searchLimits.infinite = 1;
  for (int how : {kStopAndPlay, kStopAndDrop}) {
    SetupPosition(position, nullptr);
    const BoardState before = position;
    pollsLeft = 50;
    stopWith = how;
    mainWorker.nodeCount = 0;
    const int result = Think(1);
    EXPECT_EQ(pollsLeft, 0);
    if (how == kStopAndPlay) {
      ASSERT_EQ(result, kThinkMoved);
      EXPECT_EQ(position.recordCount, before.recordCount + 1);
      EXPECT_EQ(position.records[position.recordCount - 1].move, mainWorker.rootBestMove);
    } else {
      EXPECT_EQ(result, kThinkDropped);
      EXPECT_EQ(memcmp(position.squares, before.squares, sizeof before.squares), 0);
      EXPECT_EQ(position.recordCount, before.recordCount);
    }
  }
  // The same tree is searched whether a listener polls or not.
  searchListener = nullptr;
  mainWorker.searchLimits = SearchLimits{5, 0, 0, 0, 0};
  moveTimeLimit = UINT32_MAX;
  SetupPosition(position, nullptr);
  SeedSearchRandomness(1);
  mainWorker.nodeCount = 0;
  Think(0);
  const int64_t quiet = mainWorker.nodeCount;
  pollsLeft = -1;
  searchListener = StopAfterPolls;
  SeedSearchRandomness(1);
  mainWorker.nodeCount = 0;
  Think(0);
  EXPECT_EQ(mainWorker.nodeCount, quiet);
}

// Boards crowded past anything a game reaches (rooks or cannons on every square of six ranks)
// keep every static score and every reported score inside the bounds, and each search ends by
// itself with a move, in both styles: the aspiration window widens to the whole one and stops.
TEST_F(SearchTest, CrowdedBoardsKeepScoresInBounds) {
  const char* const kFens[] = {
      "3k5/9/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/9/4K4 w",
      "3k5/3p5/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/RRRRRRRRR/9/4K4 w",
      "4k4/9/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/rrrrrrrrr/3P5/3K5 w",
      "3k5/3p5/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/CCCCCCCCC/9/4K4 w",
  };
  searchReporter = KeepReport;
  moveTimeLimit = UINT32_MAX;
  for (int style : {kStyleClassic, kStyleFull}) {
    searchStyle = style;
    for (const char* fen : kFens)
      for (int depth : {1, 6}) {
        SetUpFen(fen);
        BoardState pos = position;
        const bool single = LegalMoves(pos).size() == 1;
        EXPECT_GE(StaticScore(), -kEvalLimit - kTempo) << fen;
        EXPECT_LE(StaticScore(), kEvalLimit + kTempo) << fen;
        reports.clear();
        TtClear();
        mainWorker.searchLimits.depth = depth;
        // A search that never ends on its own would be cut by the node limit.
        mainWorker.searchLimits.nodes = 2000000;
        mainWorker.nodeCount = 0;
        ASSERT_EQ(Think(0), kThinkMoved) << fen;
        EXPECT_LT(mainWorker.nodeCount, 2000000) << style << " " << fen;
        // A single reply is played unsearched.
        EXPECT_EQ(reports.empty(), single) << style << " " << fen;
        for (const SearchReport& r : reports) {
          EXPECT_GT(r.score, -kMateScore) << fen;
          EXPECT_LT(r.score, kMateScore) << fen;
        }
      }
  }
  searchStyle = kStyleClassic;
}

// A node limit stops the search within a few nodes of it, in both styles, from the start and
// from a middle game; the move is still a legal one.
TEST_F(SearchTest, NodeLimitHoldsClosely) {
  moveTimeLimit = UINT32_MAX;
  for (int style : {kStyleClassic, kStyleFull})
    for (const char* fen : {kStartFen, "2eakae2/9/1ch4c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C1H2/9/RHEAKAE1R w"})
      for (int64_t limit : {1, 100, 1000, 5000, 30000}) {
        searchStyle = style;
        SetUpFen(fen);
        TtClear();
        mainWorker.searchLimits.nodes = limit;
        mainWorker.nodeCount = 0;
        ASSERT_EQ(Think(0), kThinkMoved);
        EXPECT_GE(mainWorker.nodeCount, limit) << style << " " << limit;
        EXPECT_LE(mainWorker.nodeCount, limit + 30) << style << " " << limit;
        BoardState pos = position;
        EXPECT_TRUE(IsLegal(pos, mainWorker.rootBestMove));
      }
  searchStyle = kStyleClassic;
}

// Entries the table holds.
int64_t TableEntriesInUse() {
  int64_t n = 0;
  for (uint32_t i = 0; i <= ttMask; i++) n += transpositionTable[i].data != 0 || transpositionTable[i].check != 0;
  return n;
}

// Classic's clear is done between moves, once the move is out, and the next search then starts
// on the empty table without clearing it again: the same tree as after a clear of its own. A
// kept table, and the full style's, are left alone.
TEST_F(SearchTest, TableClearedBetweenMoves) {
  moveTimeLimit = UINT32_MAX;
  mainWorker.searchLimits.depth = 5;
  SeedSearchRandomness(7);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  const int64_t first = mainWorker.nodeCount;
  ASSERT_GT(TableEntriesInUse(), 0);
  ClearTableBetweenMoves();
  EXPECT_EQ(TableEntriesInUse(), 0);
  SeedSearchRandomness(7);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  EXPECT_EQ(mainWorker.nodeCount, first);
  // Without the clear between moves the search clears the table itself.
  SeedSearchRandomness(7);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  EXPECT_EQ(mainWorker.nodeCount, first);
  for (int kept : {0, 1})
    for (int style : {kStyleClassic, kStyleFull}) {
      if (!kept && style == kStyleClassic) continue;
      tableKept = kept;
      searchStyle = style;
      ASSERT_EQ(Think(0), kThinkMoved);
      const int64_t used = TableEntriesInUse();
      ClearTableBetweenMoves();
      EXPECT_EQ(TableEntriesInUse(), used) << kept << " " << style;
    }
  searchStyle = kStyleClassic;
  tableKept = 0;
}

// Each level down searches no deeper, spends no more nodes and risks no less; the top level has
// no limits, and levels out of range are taken as the nearer end.
TEST(Skill, LimitsShrinkWithTheLevel) {
  const SkillLimits top = LimitsOfSkill(kSkillMax);
  EXPECT_EQ(top.depth, kMaxPly);
  EXPECT_EQ(top.nodes, 0);
  EXPECT_EQ(top.spread, 0);
  for (int level = 1; level < kSkillMax; level++) {
    const SkillLimits above = LimitsOfSkill(level), below = LimitsOfSkill(level - 1);
    EXPECT_LE(below.depth, above.depth) << level;
    EXPECT_LE(below.nodes, above.nodes) << level;
    EXPECT_GE(below.spread, above.spread) << level;
    // Four levels apart, every limit has moved.
    if (level >= 4) {
      const SkillLimits far = LimitsOfSkill(level - 4);
      EXPECT_TRUE(far.depth < above.depth && far.nodes < above.nodes && far.spread > above.spread) << level;
    }
  }
  EXPECT_EQ(LimitsOfSkill(0).depth, 1);
  for (const int set : {-5, 0, 13, 20, 25}) {
    SetSkillLevel(set);
    EXPECT_EQ(skillLevel, set < 0 ? 0 : set > kSkillMax ? kSkillMax : set);
  }
  SetSkillLevel(kSkillMax);
}

// Back at the top level after a weak one, the search is the full engine's, node for node.
TEST_F(SearchTest, TopSkillSearchesAsBefore) {
  mainWorker.searchLimits.depth = 6;
  moveTimeLimit = UINT32_MAX;
  Play({"h2e2", "h9g7"});
  const BoardState root = position;
  SeedSearchRandomness(1);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  const int64_t nodes = mainWorker.nodeCount;
  const Move best = mainWorker.rootBestMove;
  SetSkillLevel(3);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  EXPECT_LT(mainWorker.nodeCount, nodes);
  SetSkillLevel(kSkillMax);
  position = root;
  SeedSearchRandomness(1);
  mainWorker.nodeCount = 0;
  ASSERT_EQ(Think(0), kThinkMoved);
  EXPECT_EQ(mainWorker.nodeCount, nodes);
  EXPECT_EQ(mainWorker.rootBestMove, best);
}

// Low levels play games of legal moves only, never a banned one, and do not always play the move
// the full search would.
TEST_F(SearchTest, LowSkillPlaysLegalMoves) {
  uint32_t seed = 15;
  int moves = 0, differ = 0;
  for (const int level : {0, 3, 8}) {
    SetUpFen(kStartFen);
    SeedSearchRandomness(unsigned(level) + 1);
    for (int ply = 0; ply < 40; ply++) {
      std::vector<Move> legal = LegalMoves(position);
      if (legal.empty()) break;
      // Now and then the GUI bans a move, the first one listed.
      excludedMoveCount = 0;
      if (legal.size() > 2 && NextRandom(seed) % 4 == 0) excludedMoves[excludedMoveCount++] = legal[0];
      // The full engine's choice at the depth the level reaches, for comparison.
      SetSkillLevel(kSkillMax);
      mainWorker.searchLimits.depth = LimitsOfSkill(level).depth;
      moveTimeLimit = UINT32_MAX;
      ASSERT_EQ(Think(0), kThinkMoved);
      const Move full = mainWorker.rootBestMove;
      SetSkillLevel(level);
      mainWorker.searchLimits.depth = kMaxPly;
      moveTimeLimit = 20;
      mainWorker.nodeCount = 0;
      ASSERT_EQ(Think(0), kThinkMoved);
      const Move mv = mainWorker.rootBestMove;
      ASSERT_TRUE(IsLegal(position, mv)) << level << " " << MoveToText(mv);
      ASSERT_FALSE(excludedMoveCount && mv == excludedMoves[0]) << level << " " << MoveToText(mv);
      excludedMoveCount = 0;
      moves++;
      differ += mv != full;
      PlayGameMove(position, mv);
    }
  }
  EXPECT_GT(moves, 80);
  EXPECT_GT(differ, moves / 10) << differ << " of " << moves;
}

// The table takes the largest power of two entries that fits, within 1 MB and 2 GB; the
// default 16 MB is the static table.
TEST(Transposition, Resize) {
  const struct {
    int megabytes, size;
  } cases[] = {{16, 16}, {68, 64}, {1, 1}, {0, 1}, {-5, 1}, {3, 2}, {31, 16}, {16, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(TtResize(c.megabytes), c.size) << c.megabytes;
    EXPECT_EQ(uint64_t(ttMask) + 1, (uint64_t(c.size) << 20) / sizeof(TtEntry));
  }
  EXPECT_EQ(ttMask, kTtMask);
  // Stores and probes use the whole table: a slot past the default size holds its position.
  TtResize(64);
  BuildKeyTables();
  SetupPosition(position, nullptr);
  position.ply = 0;
  TtStore(kBoundExact, 55, 3, M("h2e2"));
  EXPECT_EQ(TtSlotFields(position.key.slotKey & ttMask).score, 55);
  int hashMove;
  EXPECT_EQ(TtProbe(-100, 100, 3, hashMove), 55);
  TtResize(16);
}

// A kept table stays across searches, but an entry of an older search gives way to a new one
// however shallow.
TEST(Transposition, KeptTableAges) {
  BuildKeyTables();
  SetupPosition(position, nullptr);
  position.ply = 0;
  TtClear();
  TtStore(kBoundExact, 10, 9, M("h2e2"));
  TtStore(kBoundExact, 20, 2, M("b2e2"));
  EXPECT_EQ(TtSlotFields(position.key.slotKey & ttMask).score, 10);
  TtNewSearch();
  TtStore(kBoundExact, 20, 2, M("b2e2"));
  EXPECT_EQ(TtSlotFields(position.key.slotKey & ttMask).score, 20);
  TtClear();
}

TEST(Clock, Budget) {
  struct Case {
    int toGo, leftMs, incMs, budget;
  } cases[] = {
      {40, 300000, 0, 3191}, {1, 10000, 0, 625}, {0, 150000, 5000, 3670}, {-1, 150000, 5000, 3670},
      {-3, 60000, 0, 638},   {40, -5000, 0, 0},  {1, -1000000000, 0, 0},  {2000000000, 1000000000, 1000000000, 499999998},
      // A clock at zero or below moves at once, whatever the increments to come.
      {0, 0, 500, 0},        {40, 0, 2000, 0},   {0, -300, 500, 0},       {1, 1, 500, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveBudget(c.toGo, c.leftMs, c.incMs), c.budget) << c.toGo << " " << c.leftMs;
}

TEST(Clock, AbortLimitKeepsARunawayIterationInsideTheClock) {
  EXPECT_EQ(AbortLimit(1000), 500u);  // st 1: never the whole second
  EXPECT_EQ(AbortLimit(300000), 150000u);
  EXPECT_EQ(AbortLimit(0), kEmptyClockAbortMs);
  EXPECT_EQ(AbortLimit(-5000), kEmptyClockAbortMs);
}

TEST(Clock, Charge) {
  struct Case {
    int perPeriod, baseMs, incMs, toGo, leftMs;
    uint32_t elapsed;
    int toGoAfter, leftAfter;
  } cases[] = {
      {40, 300000, 1000, 5, 100000, 2000, 4, 99000},
      {40, 300000, 0, 1, 5000, 1000, 40, 304000},
      {1, 10000, 0, 1, 10000, 25000, 1, 10000},
      {0, 150000, 5000, 0, 150000, 3000, -1, 152000},
      {0, 150000, 5000, -1, 152000, 3000, -2, 154000},
  };
  for (const Case& c : cases) {
    GameClock clock{c.perPeriod, c.baseMs, c.incMs, c.toGo, c.leftMs};
    ChargeClock(clock, c.elapsed);
    EXPECT_EQ(clock.movesToGo, c.toGoAfter);
    EXPECT_EQ(clock.timeLeftMs, c.leftAfter);
  }
}

// The full style's limits for a table of clocks: soft never past hard, hard never past the time
// left less the margin for the GUI's lag, the last move of a period taking most but not all of
// what is left, any other at most a part of it, and a move's own time used up.
TEST(Clock, FullMoveTimesStayInsideTheClock) {
  struct Case {
    int toGo, leftMs, incMs;
    bool own;
  } cases[] = {
      {40, 60000, 0, false},  {1, 60000, 0, false},   {2, 3000, 0, false},     {0, 600000, 100, false},
      {0, 2000, 0, false},    {5, 2000, 0, false},    {1, 2000, 0, false},     {0, 120000, 1000, false},
      {0, 500, 1000, false},  {0, 10000, 100, false}, {40, 40, 0, false},      {0, -5000, 0, false},
      {1, 1000, 0, true},     {1, 10000, 0, true},    {1, 20, 0, true},        {2000000000, 1000000000, 1000000000, false},
  };
  for (const Case& c : cases) {
    const MoveTimes t = FullMoveTimes(c.toGo, c.leftMs, c.incMs, c.own);
    const int64_t usable = int64_t(c.leftMs) - kMoveOverheadMs - (c.leftMs > 0 ? c.leftMs / 20 : 0);
    EXPECT_LE(t.softMs, t.hardMs) << c.toGo << " " << c.leftMs;
    EXPECT_GE(t.hardMs, 1u) << c.toGo << " " << c.leftMs;
    // With next to nothing left the move comes at once.
    if (usable < 50) {
      EXPECT_LE(t.hardMs, 5u) << c.toGo << " " << c.leftMs;
      continue;
    }
    EXPECT_LE(int64_t(t.hardMs), usable) << c.toGo << " " << c.leftMs;
    if (c.own) {
      EXPECT_EQ(int64_t(t.softMs), usable) << c.leftMs;
    } else if (c.toGo == 1) {
      EXPECT_GT(int64_t(t.hardMs), usable * 3 / 4) << c.leftMs;
      EXPECT_GT(int64_t(t.softMs), usable / 2) << c.leftMs;
    } else {
      EXPECT_LE(int64_t(t.hardMs), usable * 3 / 5) << c.toGo << " " << c.leftMs;
      EXPECT_GT(t.softMs, 0u) << c.toGo << " " << c.leftMs;
    }
  }
  // The longer the period still to play, the less a move takes.
  EXPECT_LT(FullMoveTimes(40, 60000, 0, false).hardMs, FullMoveTimes(10, 60000, 0, false).hardMs);
}

// Played out with every move running to its hard limit and the GUI's lag on top, no clock ever
// falls: 40 moves a minute (the fortieth just before the next period), 2 minutes + 1 s,
// 10 s + 0.1 s.
TEST(Clock, FullStyleNeverLosesOnTime) {
  struct Control {
    int perPeriod, baseMs, incMs;
  } controls[] = {{40, 60000, 0}, {40, 20000, 0}, {0, 120000, 1000}, {0, 10000, 100}, {0, 5000, 0}};
  // With the lag the option Move Overhead names, whatever it is.
  for (int overhead : {kMoveOverheadMs, 0, 60})
    for (const Control& c : controls) {
      moveOverheadMs = overhead;
      GameClock clock{c.perPeriod, c.baseMs, c.incMs, c.perPeriod, c.baseMs};
      for (int move = 0; move < 300; move++) {
        const MoveTimes t = FullMoveTimes(clock.movesToGo, clock.timeLeftMs, clock.incrementMs, false);
        const uint32_t used = t.hardMs + overhead;
        // Sudden death without an increment runs down to the last few milliseconds, then stops.
        if (c.perPeriod == 0 && c.incMs == 0 && clock.timeLeftMs < 2 * overhead + 20) break;
        ASSERT_LT(int64_t(used), clock.timeLeftMs) << overhead << " " << c.baseMs << " move " << move << " to go " << clock.movesToGo;
        ChargeClock(clock, used);
      }
    }
  moveOverheadMs = kMoveOverheadMs;
}

// Full on one thread searches the same tree every time it is given the same position: an
// analyst's "go depth" repeats, in one process (after ucinewgame) and from one run to the next.
TEST(FullStyle, OneThreadRepeatsItsSearch) {
  const auto search = [](EngineProcess& engine) {
    engine.Send("ucinewgame");
    engine.Send("position startpos moves h2e2 h9g7 h0g2 i9h9");
    engine.Send("go depth 9");
    std::vector<std::string> lines;
    std::string line;
    EXPECT_TRUE(engine.ReadUntil("bestmove", line, 120, &lines));
    // Each depth's last line without its counts (past a second a search also shows the root
    // move it is on and a new best move found mid-iteration, with the nodes of that moment, as
    // the clock has it), then the search's final count of nodes and its move.
    std::vector<std::string> shown;
    std::string last;
    for (const std::string& l : lines) {
      if (l.rfind("info depth", 0) != 0 || l.find(" currmove ") != std::string::npos) continue;
      const std::string depth = l.substr(0, l.find(" seldepth"));
      if (!shown.empty() && shown.back().rfind(depth + " ", 0) == 0) shown.pop_back();
      shown.push_back(std::regex_replace(l, std::regex(" (nodes|nps|time|hashfull) [0-9]+"), ""));
      last = l;
    }
    std::smatch nodes;
    EXPECT_TRUE(std::regex_search(last, nodes, std::regex(" nodes [0-9]+ "))) << last;
    shown.push_back(nodes.str());
    shown.push_back(line);
    return shown;
  };
  std::vector<std::string> runs[3];
  for (int process = 0; process < 2; process++) {
    EngineProcess engine;
    engine.Send("uci");
    engine.Send("setoption name Style value Full");
    runs[process] = search(engine);
    if (process == 0) runs[2] = search(engine);
  }
  ASSERT_GT(runs[0].size(), 9u);
  EXPECT_EQ(runs[0], runs[2]) << "in one process";
  EXPECT_EQ(runs[0], runs[1]) << "in two processes";
}

// The chances a score stands for: a thousand in all, the loss the win's mirror, the win rising
// with the score, a mate certain.
TEST(WinChance, ShareOfAThousand) {
  int lastWin = -1;
  for (int score = -2000; score <= 2000; score += 25) {
    const WinChance c = WinChanceOfScore(score), m = WinChanceOfScore(-score);
    EXPECT_EQ(c.win + c.draw + c.loss, 1000) << score;
    EXPECT_GE(c.draw, 0) << score;
    EXPECT_EQ(c.win, m.loss) << score;
    EXPECT_GE(c.win, lastWin) << score;
    lastWin = c.win;
  }
  EXPECT_EQ(WinChanceOfScore(kMateScore - 3).win, 1000);
  EXPECT_EQ(WinChanceOfScore(-kMateScore + 4).loss, 1000);
  EXPECT_LT(WinChanceOfScore(0).win, 500);
}

// The bench's node count at its default depth is each style's signature: it changes only with
// that style's behaviour, and commit messages cite both. Full's moves with its shipped net too
// (the hand-made terms' figure when the engine starts without it).
TEST(Bench, NodeCountSignature) {
  const struct {
    const char* command;
    long long nodes;
  } kStyles[] = {
      {QUORVEX_TOOLS_DIR "/bench", 12085797},
      {"QUORVEX_BENCH_STYLE=full " QUORVEX_TOOLS_DIR "/bench", kNetOnAtStart ? 141887 : 126578},
  };
  for (const auto& style : kStyles) {
    const CommandRun run = RunCommand(style.command);
    EXPECT_EQ(run.status, 0) << style.command << ": " << run.err;
    const size_t at = run.out.rfind("\nnodes ");
    ASSERT_NE(at, std::string::npos) << style.command << ": " << run.out;
    EXPECT_EQ(atoll(run.out.c_str() + at + 7), style.nodes) << style.command;
  }
  // The engine's own "bench" is the full style's, with the totals as testing tools read them.
  const CommandRun run = RunCommand("'" QUORVEX_ENGINE "' bench");
  EXPECT_EQ(run.status, 0) << run.err;
  const size_t at = run.out.find("\nNodes searched  : ");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(atoll(run.out.c_str() + at + 19), kStyles[1].nodes);
  EXPECT_NE(run.out.find("\nNodes/second    : "), std::string::npos) << run.out;
}

}  // namespace
