// SPDX-License-Identifier: GPL-3.0-or-later
// Several lines at once (MultiPV) in both styles, and a strength in Elo over the skill levels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/options.h"
#include "protocol/post_line.h"
#include "protocol/uci.h"
#include "rules/legality.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "tests/support.h"

namespace {

std::vector<SearchReport> reports;
void Keep(const SearchReport& r) { reports.push_back(r); }

// The lines of each depth come together, numbered 1..K, with distinct legal first moves, best
// first; the move played is the first line's. In both styles, and in the full one on threads.
TEST(MultiPv, LinesAreDistinctLegalAndSorted) {
  BuildKeyTables();
  BookCount = 0;
  searchListener = nullptr;
  // Best first, as UCI numbers them (the xboard front end, started by another test, turns it).
  multiPvBestLast = false;
  ResetSearchLimits();
  moveTimeLimit = 0xFFFFFFFFu;
  struct Case {
    int style, threads, lines;
    const char* fen;
  } cases[] = {
      {kStyleClassic, 1, 4, "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w"},
      {kStyleFull, 1, 3, "4kae2/3ha4/4ec2h/p5p2/4r4/P1C3P2/8P/H2AE1H2/4A4/2E1K2R1 w"},
      {kStyleFull, 2, 5, "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w"},
      // Fewer legal moves than lines asked: one line each.
      {kStyleFull, 1, 8, "3ak4/9/9/9/9/9/9/2h1R4/9/3K5 b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetStyle(c.style);
    SetThreads(c.threads);
    SetMultiPv(c.lines);
    TtClear();
    SetUpFen(c.fen);
    BoardState root = position;
    const int legal = int(LegalMoves(root).size());
    const int wanted = c.lines < legal ? c.lines : legal;
    reports.clear();
    searchReporter = Keep;
    const char* move = ThinkMoveToDepth(5);
    searchReporter = PrintPostLine;
    ASSERT_NE(move, nullptr);
    ASSERT_GE(int(reports.size()), wanted);
    // The last depth's lines.
    const std::vector<SearchReport> last(reports.end() - wanted, reports.end());
    std::set<Move> firsts;
    for (int i = 0; i < wanted; i++) {
      EXPECT_EQ(last[i].multiPv, i + 1);
      EXPECT_EQ(last[i].depth, last[0].depth);
      ASSERT_GE(last[i].pvLength, 1);
      BoardState check = root;
      EXPECT_TRUE(IsLegal(check, last[i].pv[0]));
      firsts.insert(last[i].pv[0]);
      if (i) {
        EXPECT_LE(last[i].score, last[i - 1].score);
      }
    }
    EXPECT_EQ(int(firsts.size()), wanted);
    EXPECT_EQ(mainWorker.rootBestMove, last[0].pv[0]);
  }
  SetMultiPv(1);
  SetThreads(1);
  SetStyle(kStyleClassic);
}

// UCI prints the line's place; one line prints none, as before.
TEST(MultiPv, UciInfoLinesNumberTheLines) {
  EngineProcess engine;
  std::string line;
  engine.Send("uci");
  engine.Send("setoption name MultiPV value 2");
  engine.Send("position startpos");
  engine.Send("go depth 3");
  std::vector<std::string> infos;
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 10, &infos));
  int numbered = 0;
  for (const std::string& s : infos) numbered += s.find(" multipv 1 ") != std::string::npos || s.find(" multipv 2 ") != std::string::npos;
  // Three depths of two lines, and the final line, the first's.
  EXPECT_EQ(numbered, 7);
  engine.Send("setoption name MultiPV value 1");
  engine.Send("go depth 3");
  infos.clear();
  ASSERT_TRUE(engine.ReadUntil("bestmove", line, 10, &infos));
  for (const std::string& s : infos) EXPECT_EQ(s.find("multipv"), std::string::npos) << s;
}

// The table rises with the level, spans the option's range, and the limited strength plays the
// level its Elo maps to; off again, the level set is back.
TEST(Strength, EloChoosesTheSkillLevel) {
  EXPECT_EQ(kSkillElo[0], kEloMin);
  EXPECT_EQ(kSkillElo[kSkillMax], kEloMax);
  for (int level = 1; level <= kSkillMax; level++) EXPECT_GT(kSkillElo[level], kSkillElo[level - 1]) << level;
  for (int level = 0; level <= kSkillMax; level++) {
    EXPECT_EQ(SkillForElo(kSkillElo[level]), level);
    if (level < kSkillMax) {
      EXPECT_EQ(SkillForElo(kSkillElo[level + 1] - 1), level);
    }
  }
  EXPECT_EQ(SkillForElo(0), 0);
  // The levels were measured in the classic style: while limited, the engine plays it whatever
  // the style set, which comes back with the limit lifted.
  struct Case {
    const char* line;
    int level;  // in force afterwards
    int style;  // searched in
  } cases[] = {
      {"setoption name Style value Full", kSkillMax, kStyleFull},
      {"setoption name Skill value 15", 15, kStyleFull},
      {"setoption name UCI_Elo value 1200", 15, kStyleFull},  // not limited yet
      {"setoption name UCI_LimitStrength value true", SkillForElo(1200), kStyleClassic},
      {"setoption name UCI_Elo value 99999", kSkillMax, kStyleClassic},
      {"setoption name Style value Full", kSkillMax, kStyleClassic},
      {"setoption name UCI_Elo value 1", 0, kStyleClassic},
      {"setoption name UCI_LimitStrength value false", 15, kStyleFull},
  };
  for (const Case& c : cases) {
    char text[128];
    snprintf(text, sizeof text, "%s", c.line);
    ExecuteUciLine(text);
    EXPECT_EQ(skillLevel, c.level) << c.line;
    EXPECT_EQ(searchStyle, c.style) << c.line;
    EXPECT_EQ(Style(), kStyleFull) << c.line;
  }
  EXPECT_EQ(Skill(), 15);
  SetStyle(kStyleClassic);
  SetStrengthLimited(0);
  SetElo(kEloMax);
  SetSkill(kSkillMax);
}

}  // namespace
