// SPDX-License-Identifier: GPL-3.0-or-later
// The full style's helper threads: the table shared without locks, the helpers started and
// stopped by each search, and the engine answering stop, isready and go at every thread count as
// it does on one. Built with -DQUORVEX_TSAN=ON these also run under ThreadSanitizer (CI).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/options.h"
#include "protocol/post_line.h"
#include "rules/legality.h"
#include "search/root.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "tests/support.h"

namespace {

// The thread counts worth trying on this machine: 1, 2, 4 and 8 as far as it takes them.
std::vector<int> ThreadCounts() {
  std::vector<int> counts;
  for (int n : {1, 2, 4, 8})
    if (n == 1 || n <= MaxSearchThreads()) counts.push_back(n);
  if (MaxSearchThreads() < 8 && counts.back() != MaxSearchThreads()) counts.push_back(MaxSearchThreads());
  return counts;
}

// A slot torn between two positions (one word of each, as two threads writing at once can
// leave it) reads as empty for both, while each whole write reads back.
TEST(SharedTable, TornSlotReadsAsEmpty) {
  TtClear();
  int hashMove;
  position.ply = 0;
  position.key = KeyTriple{0x1234, 0x11111111, 0x22222222};
  TtStore(kBoundExact, 40, 5, M("h2e2"));
  const TtEntry first = transpositionTable[0x1234];
  EXPECT_EQ(TtProbe(-100, 100, 5, hashMove), 40);
  position.key = KeyTriple{0x1234, 0x33333333, 0x44444444};
  TtStore(kBoundExact, -70, 6, M("b2e2"));
  const TtEntry second = transpositionTable[0x1234];
  EXPECT_EQ(TtProbe(-100, 100, 6, hashMove), -70);
  for (int mix = 0; mix < 2; mix++) {
    transpositionTable[0x1234] = mix ? TtEntry{first.data, second.check} : TtEntry{second.data, first.check};
    for (const KeyTriple& key : {KeyTriple{0x1234, 0x11111111, 0x22222222}, KeyTriple{0x1234, 0x33333333, 0x44444444}}) {
      position.key = key;
      EXPECT_EQ(TtProbe(-100, 100, 1, hashMove), kNoScore);
      EXPECT_EQ(hashMove, 0);
    }
  }
  TtClear();
}

// On every thread count a search to a depth ends with a legal move, and its nodes are those of
// all the threads.
TEST(SearchThreads, EveryCountPlaysALegalMove) {
  BuildKeyTables();
  BookCount = 0;
  postEnabled = 0;
  searchListener = nullptr;
  ResetSearchLimits();
  moveTimeLimit = 0xFFFFFFFFu;
  SetStyle(kStyleFull);
  int64_t oneThread = 0;
  for (int threads : ThreadCounts()) {
    SCOPED_TRACE(threads);
    SetThreads(threads);
    EXPECT_EQ(Threads(), threads);
    TtClear();
    SetUpFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w");
    const BoardState before = position;
    mainWorker.nodeCount = 0;
    const char* text = ThinkMoveToDepth(8);
    ASSERT_NE(text, nullptr);
    BoardState check = before;
    EXPECT_TRUE(IsLegal(check, mainWorker.rootBestMove)) << text;
    // The helpers search as long as the main thread does, each about as fast.
    if (threads == 1) oneThread = mainWorker.nodeCount;
    if (threads > 1) {
      EXPECT_GT(mainWorker.nodeCount, oneThread / 2);
    }
  }
  SetThreads(1);
  SetStyle(kStyleClassic);
}

// Each worker draws numbers of its own: worker 0 those rand() gives after srand with the same
// seed (so the full style's noise is what it was when it drew from rand()), a helper others,
// and drawing in one thread leaves every other worker's sequence as it was.
TEST(SearchThreads, EachWorkerHasItsOwnGenerator) {
  SetThreads(2);
  if (Threads() < 2) GTEST_SKIP() << "one core";
  for (unsigned seed : {1u, 3u, 123456789u}) {
    SeedSearchRandomness(seed);
    SearchRandom helper = searchWorkers[1]->random;
    int same = 0;
    for (int i = 0; i < 1000; i++) {
#ifdef __GLIBC__
      ASSERT_EQ(NextSearchRandom(mainWorker.random), rand()) << seed << " draw " << i;
#else
      NextSearchRandom(mainWorker.random);
#endif
      same += NextSearchRandom(helper) == NextSearchRandom(searchWorkers[1]->random);
    }
    EXPECT_EQ(same, 1000);
    SeedSearchRandomness(seed);
    EXPECT_NE(NextSearchRandom(mainWorker.random), NextSearchRandom(searchWorkers[1]->random));
  }
  SetThreads(1);
}

// The threads' vote: a move found by more threads, deeper and with higher scores wins; the main
// thread's own choice stands for a move found in an unfinished iteration or a mate, and a move
// left out of the search never wins.
TEST(SearchThreads, VoteWeighsDepthAndScore) {
  SetThreads(4);
  if (Threads() < 4) GTEST_SKIP() << "fewer than 4 cores";
  struct Vote {
    int depth, score;
    const char* move;
  };
  const struct {
    const char* why;
    Vote votes[4];  // the main thread's first
    const char* mainNow;  // the main thread's rootBestMove at the end
    const char* excluded;
    const char* chosen;
  } kCases[] = {
      {"all agree", {{10, 20, "h2e2"}, {10, 20, "h2e2"}, {9, 25, "h2e2"}, {10, 18, "h2e2"}}, "h2e2", nullptr, "h2e2"},
      {"three helpers outvote the main thread",
       {{10, 20, "h2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}}, "h2e2", nullptr, "b2e2"},
      {"deeper and higher beats more",
       {{14, 60, "h2e2"}, {8, 0, "b2e2"}, {8, 0, "b2e2"}, {8, 4, "c3c4"}}, "h2e2", nullptr, "h2e2"},
      {"a deeper, higher pair beats a pair",
       {{10, 10, "h2e2"}, {10, 10, "h2e2"}, {11, 30, "b2e2"}, {11, 30, "b2e2"}}, "h2e2", nullptr, "b2e2"},
      {"helpers that found nothing yet have no vote",
       {{10, 10, "h2e2"}, {0, 50, "b2e2"}, {0, 50, "b2e2"}, {0, 50, "b2e2"}}, "h2e2", nullptr, "h2e2"},
      {"a move of the unfinished iteration stands",
       {{10, 20, "h2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}}, "c3c4", nullptr, "c3c4"},
      {"the main thread's mate stands",
       {{10, kMateScore - 5, "h2e2"}, {12, 20, "b2e2"}, {12, 20, "b2e2"}, {12, 20, "b2e2"}}, "h2e2", nullptr, "h2e2"},
      {"an excluded move never wins",
       {{10, 20, "h2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}, {10, 20, "b2e2"}}, "h2e2", "b2e2", "h2e2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    for (int i = 0; i < 4; i++) {
      SearchWorker& w = *searchWorkers[i];
      w.votedDepth = c.votes[i].depth;
      w.votedScore = c.votes[i].score;
      w.votedMove = M(c.votes[i].move);
      w.votedPvLength = 2;
      w.votedPv[0] = w.votedMove;
      w.votedPv[1] = M("h9g7");
    }
    mainWorker.rootBestMove = M(c.mainNow);
    excludedMoveCount = 0;
    if (c.excluded) excludedMoves[excludedMoveCount++] = M(c.excluded);
    VoteOnBestMove();
    EXPECT_EQ(mainWorker.rootBestMove, M(c.chosen));
    if (mainWorker.rootBestMove != M(c.mainNow)) {
      ASSERT_EQ(mainWorker.rootPvLength, 2);
      EXPECT_EQ(mainWorker.rootPv[0], M(c.chosen));
      // The search's last report reads the winner's iteration from the main thread's vote.
      EXPECT_EQ(mainWorker.votedMove, M(c.chosen));
      EXPECT_EQ(mainWorker.votedPv[0], M(c.chosen));
      bool found = false;
      for (int i = 1; i < 4; i++)
        found |= c.votes[i].move == std::string(c.chosen) && c.votes[i].depth == mainWorker.votedDepth &&
                 c.votes[i].score == mainWorker.votedScore;
      EXPECT_TRUE(found);
    }
  }
  excludedMoveCount = 0;
  SetThreads(1);
}

// A flood of go, isready and stop in UCI at every thread count: each go gets its one bestmove,
// each isready its readyok, nothing hangs, and the engine ends cleanly (under ThreadSanitizer a
// race found would make that exit fail). Then stop and quit mid-search are answered at once.
TEST(SearchThreads, FloodOfCommandsLosesNoMove) {
  for (int threads : ThreadCounts()) {
    SCOPED_TRACE(threads);
    EngineProcess engine;
    std::string line;
    engine.Send("uci");
    engine.Send("setoption name Style value Full");
    engine.Send("setoption name Threads value " + std::to_string(threads));
    engine.Send("isready");
    ASSERT_TRUE(engine.ReadUntil("readyok", line, 10));
    int goes = 0, readies = 0;
    static const char* const kRound[] = {"position startpos moves h2e2", "go infinite", "isready", "stop",
                                         "go depth 3", "isready", "go movetime 5", "stop", "isready",
                                         "go infinite", "go nodes 2000", "isready", "stop"};
    for (int round = 0; round < 15; round++)
      for (const char* command : kRound) {
        engine.Send(command);
        goes += std::string(command).compare(0, 3, "go ") == 0;
        readies += std::string(command) == "isready";
      }
    engine.Send("isready");
    readies++;
    // A readyok may come before the move of a search still running, so the moves are waited for.
    int moves = 0, answers = 0;
    while ((answers < readies || moves < goes) && engine.ReadLine(line, 30)) {
      moves += line.compare(0, 9, "bestmove ") == 0;
      answers += line == "readyok";
    }
    EXPECT_EQ(answers, readies);
    EXPECT_EQ(moves, goes);

    // Deep in a long search, stop and quit come back within a fraction of a second.
    for (const char* ender : {"stop", "quit"}) {
      engine.Send("go infinite");
      ASSERT_TRUE(engine.ReadUntil("info depth 7", line, 30)) << ender;
      const double start = EngineProcess::Now();
      engine.Send(ender);
      ASSERT_TRUE(engine.ReadUntil("bestmove", line, 5)) << ender;
      EXPECT_LT(EngineProcess::Now() - start, 0.2 * kSlowdown) << ender;
    }
    EXPECT_EQ(engine.Wait(10), 0);
  }
}

// xboard's cores sets the threads; "?" mid-move plays at once, and the clock is kept.
TEST(SearchThreads, XboardQuestionMarkAndClock) {
  EngineProcess engine;
  std::string line;
  engine.Send("xboard");
  engine.Send("protover 2");
  ASSERT_TRUE(engine.ReadUntil("feature ping=1", line, 5));
  engine.Send("option Style=Full");
  engine.Send("cores 8");
  engine.Send("new");
  engine.Send("st 60");
  engine.Send("h2e2");
  ASSERT_TRUE(engine.ReadUntil("you entered", line, 5));
  usleep(500000);
  double start = EngineProcess::Now();
  engine.Send("?");
  ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
  EXPECT_LT(EngineProcess::Now() - start, 0.2 * kSlowdown);
  engine.Send("level 0 0:02 0");
  engine.Send("time 100");
  start = EngineProcess::Now();
  engine.Send("b0c2");
  ASSERT_TRUE(engine.ReadUntil("move ", line, 5));
  EXPECT_LT(EngineProcess::Now() - start, 1.0);
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(10), 0);
}

}  // namespace
