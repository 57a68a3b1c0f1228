// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book: the mirror image it is probed with, loading the file at every reset, the
// weighted probe and its hook into the root search, and the book maker with the shipped book.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/mirror.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "protocol/command_loop.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/root.h"
#include "tests/support.h"

namespace {

uint32_t MirrorKey(const BoardState& pos) {
  static BoardState mirror;
  MirrorInto(pos, mirror);
  return mirror.key.guard2;
}

// Runs each test inside <tmp>/quorvex, where the engine's book path ../quorvex/BOOK.DAT points.
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    // Only the working directory's book, whatever is installed on this machine.
    installed_ = bookInstalledPath;
    bookInstalledPath = nullptr;
    BuildKeyTables();
    BookCount = 0;
    SetupPosition(position, nullptr);
    bookRefusalReporter = [](const char* path, const char* why) { printf("refused %s: %s\n", path, why); };
  }
  void TearDown() override {
    bookRefusalReporter = nullptr;
    BookCount = 0;
    bookInstalledPath = installed_;
    SetBookPath(nullptr);
    EXPECT_EQ(chdir(home_), 0);
  }
  static void WriteBytes(const std::string& bytes) {
    FILE* f = fopen("BOOK.DAT", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // Writes the records as the file holds them, little-endian, in the order given.
  static void WriteBook(const std::vector<BookRecord>& records) {
    std::string bytes;
    for (const BookRecord& r : records) {
      const uint8_t b[8] = {uint8_t(r.key),  uint8_t(r.key >> 8),  uint8_t(r.key >> 16),    uint8_t(r.key >> 24),
                            uint8_t(r.move), uint8_t(r.move >> 8), uint8_t(r.weight), uint8_t(r.weight >> 8)};
      bytes.append(reinterpret_cast<const char*>(b), 8);
    }
    WriteBytes(bytes);
  }
  // Puts the records in memory as the loaded book, whatever their shape.
  static void UseRecords(const std::vector<BookRecord>& records) {
    memcpy(BookRecords, records.data(), records.size() * sizeof(BookRecord));
    BookCount = int(records.size());
  }
  // Loads the book as a reset does and returns what it printed.
  static std::string Load() {
    testing::internal::CaptureStdout();
    LoadBook();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  static std::string Line(int count) {
    return "LoadBook: Success opening book Size = [" + std::to_string(count) + " (of 8)].\n";
  }
  static std::vector<Move> Candidates(std::vector<int>* weights = nullptr) {
    Move moves[kBookMaxCandidates];
    int w[kBookMaxCandidates];
    const int n = GatherBookMoves(position, moves, w);
    if (weights) weights->assign(w, w + n);
    return std::vector<Move>(moves, moves + n);
  }

  char home_[4096];
  EngineFolder folder_{"quorvex-book"};
  const char* installed_ = nullptr;
};

TEST(Mirror, ReflectsBoardKeepsSideAndKey) {
  BuildKeyTables();
  // The start position is its own mirror image.
  BoardState start, m;
  SetupPosition(start, nullptr);
  MirrorInto(start, m);
  EXPECT_EQ(0, memcmp(start.squares, m.squares, sizeof m.squares));
  EXPECT_EQ(888, m.redSum);
  EXPECT_EQ(888, m.blackSum);
  EXPECT_EQ(start.key.slotKey, m.key.slotKey);
  EXPECT_EQ(start.key.guard1, m.key.guard1);
  EXPECT_EQ(start.key.guard2, m.key.guard2);
  EXPECT_EQ(1, m.recordCount);

  // King on d0, horse on b9, pawn on e3, black to move.
  SetUpFen("1h2k4/9/9/9/9/9/4P4/9/9/3K5 b - - 0 1");
  MirrorInto(position, m);
  EXPECT_EQ(kBlack, m.side);
  EXPECT_EQ(8, m.squares[M("f0e0") & 255]);   // red king d0 -> f0
  EXPECT_EQ(19, m.squares[M("h9h8") & 255]);  // black horse b9 -> h9
  EXPECT_EQ(14, m.squares[M("e3e4") & 255]);  // pawn on the e file stays
  EXPECT_EQ(0, m.squares[M("d0e0") & 255]);
  EXPECT_EQ(0, m.squares[M("b9b8") & 255]);
  // The key is the one a from-scratch setup of the mirrored board gives, side term included.
  SetUpFen("4k2h1/9/9/9/9/9/4P4/9/9/5K3 b - - 0 1");
  EXPECT_EQ(position.key.slotKey, m.key.slotKey);
  EXPECT_EQ(position.key.guard1, m.key.guard1);
  EXPECT_EQ(position.key.guard2, m.key.guard2);
  EXPECT_EQ(position.redSum, m.redSum);
  EXPECT_EQ(position.blackSum, m.blackSum);
  EXPECT_EQ(m.records[0].priorSlotKey, m.key.slotKey);

  // Mirroring twice gives the first position back.
  SetUpFen("r1eakaeh1/9/1ch4c1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1H2/9/RHEAKAE1R b - - 0 1");
  BoardState twice;
  MirrorInto(position, m);
  MirrorInto(m, twice);
  EXPECT_EQ(0, memcmp(position.squares, twice.squares, sizeof twice.squares));
  EXPECT_EQ(position.side, twice.side);
  EXPECT_EQ(position.redSum, twice.redSum);
  EXPECT_EQ(position.blackSum, twice.blackSum);
  EXPECT_EQ(position.key.guard2, twice.key.guard2);
  EXPECT_EQ(position.key.slotKey, twice.key.slotKey);
}

TEST_F(BookTest, LoadLineAndCount) {
  std::vector<BookRecord> records(16390, BookRecord{0, 0, 0});
  for (size_t i = 0; i < records.size(); i++) records[i] = BookRecord{uint32_t(i), uint16_t(M("h2e2")), 1};
  struct Case {
    size_t bytes;
    int count;
  } cases[] = {{100 * 8, 100}, {16385 * 8, 16384}, {16390 * 8, 16384}, {8, 1}};
  const std::string all(reinterpret_cast<const char*>(records.data()), records.size() * 8);
  for (const Case& c : cases) {
    WriteBytes(all.substr(0, c.bytes));
    EXPECT_EQ(Line(c.count), Load()) << c.bytes << " bytes";
    EXPECT_EQ(c.count, BookCount) << c.bytes << " bytes";
    EXPECT_EQ(0, memcmp(BookRecords, records.data(), size_t(BookCount) * 8));
  }
}

// A file is a book only with a book's shape; anything else is refused, said once in a row, and
// the engine then plays without a book rather than with the one before.
TEST_F(BookTest, FileWithoutTheShapeIsRefused) {
  const BookRecord good{100, uint16_t(M("h2e2")), 1};
  auto bytesOf = [](const std::vector<BookRecord>& r) {
    return std::string(reinterpret_cast<const char*>(r.data()), r.size() * 8);
  };
  auto record = [](uint32_t key, int from, int to) { return BookRecord{key, uint16_t(from | to << 8), 1}; };
  const int a0 = M("a0a1") & 255, e0 = M("e0e1") & 255;
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"root:x:0:0:root:/root:/bin/sh\n", "its size, 30 bytes, is no whole number of 8-byte records"},
      {bytesOf({good}) + "1234567", "its size, 15 bytes, is no whole number of 8-byte records"},
      {"", "it holds no records"},
      {bytesOf({good, BookRecord{99, good.move, 1}}), "its keys are out of order at record 2"},
      {bytesOf({good, record(101, 0, 0)}), "record 2 holds no move on the board"},
      {bytesOf({record(1, a0, a0)}), "record 1 holds no move on the board"},
      {bytesOf({record(1, a0, a0 - 16 * 9 + 8)}), "record 1 holds no move on the board"},  // a0i9
      {bytesOf({record(1, a0, a0 - 16 + 3)}), "record 1 holds no move on the board"},  // a0d1
      {bytesOf({record(1, a0, a0 - 32 + 1), record(2, e0, e0 - 34)}), nullptr},       // a horse, an elephant
      {bytesOf({record(1, a0, a0 + 16)}), "record 1 holds no move on the board"},     // below the board
  };
  for (const Case& c : cases) {
    WriteBook({good, good});
    ASSERT_EQ(Line(2), Load());
    WriteBytes(c.bytes);
    const std::string said = Load();
    if (c.why) {
      EXPECT_EQ("refused ../quorvex/BOOK.DAT: " + std::string(c.why) + "\n", said) << c.why;
      EXPECT_EQ(0, BookCount) << c.why;
      EXPECT_EQ("", Load()) << c.why << ": said again";
    } else {
      EXPECT_EQ(Line(int(c.bytes.size() / 8)), said);
    }
  }
  // A book path set to a file that cannot be read is refused too, and so no book is played.
  WriteBook({good});
  ASSERT_EQ(Line(1), Load());
  ASSERT_EQ(1, SetBookPath((folder_.path() + "/missing.dat").c_str()));
  EXPECT_EQ("refused " + folder_.path() + "/missing.dat: it cannot be read\n", Load());
  EXPECT_EQ(0, BookCount);
}

TEST_F(BookTest, MissingFileIsSilentAndKeepsTheBook) {
  EXPECT_EQ("", Load());
  EXPECT_EQ(0, BookCount);
  EXPECT_EQ(0, PickBookMove());

  SetupPosition(position, nullptr);
  WriteBook({{position.key.guard2, uint16_t(M("h2e2")), 5}});
  char line[] = "new";
  testing::internal::CaptureStdout();
  ExecuteLine(line);
  EXPECT_EQ(Line(1), testing::internal::GetCapturedStdout());
  unlink("BOOK.DAT");
  // Removed before "new": the reset prints nothing and the loaded records stay in use.
  testing::internal::CaptureStdout();
  ExecuteLine(line);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, BookCount);
  EXPECT_EQ(M("h2e2"), PickBookMove());
}

// A hundred positions from a seeded random walk, each with one of its moves: the loaded book
// finds every one of them, keys above 2^31 included, and no other position.
TEST_F(BookTest, HundredRecordsAllFound) {
  std::vector<BoardState> boards;
  std::vector<BookRecord> records;
  uint32_t seed = 12345;
  SetupPosition(position, nullptr);
  for (int refused = 0; records.size() < 100;) {
    int moves[kMaxMoves];
    const int n = ListMoves(position, moves, 0);
    seed = seed * 1103515245 + 12345;
    const Move mv = n ? moves[(seed >> 8) % uint32_t(n)] : 0;
    if (!mv || !PlayMove(position, mv)) {
      if (++refused > 100) SetupPosition(position, nullptr), refused = 0;
      continue;
    }
    TakeBackMove(position);
    bool fresh = true;
    for (const BookRecord& r : records) fresh &= r.key != position.key.guard2;
    if (fresh) {
      records.push_back(BookRecord{position.key.guard2, uint16_t(mv), 1});
      boards.push_back(position);
    }
    PlayMove(position, mv);
    if (position.recordCount > 40) SetupPosition(position, nullptr);
  }
  std::vector<BookRecord> sorted = records;
  std::sort(sorted.begin(), sorted.end(), [](const BookRecord& a, const BookRecord& b) { return a.key < b.key; });
  ASSERT_TRUE(sorted.front().key < 0x80000000u && sorted.back().key >= 0x80000000u);
  WriteBook(sorted);
  EXPECT_EQ(Line(100), Load());
  for (size_t i = 0; i < boards.size(); i++) {
    position = boards[i];
    EXPECT_EQ(std::vector<Move>{Move(records[i].move)}, Candidates()) << i;
    EXPECT_EQ(records[i].move, PickBookMove()) << i;
  }
}

TEST_F(BookTest, DirectLookupThenMirrorWithReflectedMove) {
  // P: after h0g2 h9g7, red to move; its mirror image is the board after b0c2 b9c7.
  Play({"h0g2", "h9g7"});
  const BoardState p = position;
  const uint32_t own = p.key.guard2, mirrored = MirrorKey(p);
  ASSERT_NE(own, mirrored);

  // Stored only as the mirror image: h2e2 there is b2e2 here. A record naming squares off the
  // board (square 15 reflects outside the array), which no book file passes with, is skipped
  // all the same when it is in memory.
  std::vector<BookRecord> book = {{mirrored, uint16_t(M("h2e2")), 7}, {mirrored, uint16_t(ComposeMove(15, 15)), 9},
                                  {mirrored, uint16_t(ComposeMove(0xAA, 15)), 9}};
  UseRecords(book);
  std::vector<int> weights;
  EXPECT_EQ(std::vector<Move>{M("b2e2")}, Candidates(&weights));
  EXPECT_EQ(std::vector<int>{7}, weights);
  EXPECT_EQ(M("b2e2"), PickBookMove());

  // The mirror image itself gets the move as stored.
  MirrorInto(p, position);
  EXPECT_EQ(std::vector<Move>{M("h2e2")}, Candidates());

  // Once the position has a record of its own the mirror is not consulted, even when that
  // record's move fails the test (a0a5 runs into the own pawn).
  book.push_back({own, uint16_t(M("a0a5")), 3});
  std::stable_sort(book.begin(), book.end(), [](const BookRecord& x, const BookRecord& y) { return x.key < y.key; });
  UseRecords(book);
  position = p;
  EXPECT_EQ(std::vector<Move>{}, Candidates());
  EXPECT_EQ(0, PickBookMove());
}

TEST_F(BookTest, NonPseudoLegalRecordIsSkippedAndNotCounted) {
  const uint32_t key = position.key.guard2;
  // a0a5 is blocked by the own pawn, e9e8 moves the opponent's king, h2e2 is fine.
  WriteBook({{key, uint16_t(M("a0a5")), 60000}, {key, uint16_t(M("e9e8")), 60000}, {key, uint16_t(M("h2e2")), 1}});
  Load();
  std::vector<int> weights;
  EXPECT_EQ(std::vector<Move>{M("h2e2")}, Candidates(&weights));
  EXPECT_EQ(std::vector<int>{1}, weights);
  for (int i = 0; i < 20; i++) EXPECT_EQ(M("h2e2"), PickBookMove());
}

TEST(BookDraw, WeightsChooseByShare) {
  const Move moves[3] = {M("h2e2"), M("b2e2"), M("c3c4")};
  const int oneThree[2] = {1, 3};
  EXPECT_EQ(moves[0], DrawBookMove(moves, oneThree, 2, 0));
  for (int r = 1; r <= 3; r++) EXPECT_EQ(moves[1], DrawBookMove(moves, oneThree, 2, r)) << r;
  // A weight-0 candidate never comes up, wherever it stands.
  const int zeroFirst[3] = {0, 2, 0};
  for (int r = 0; r < 2; r++) EXPECT_EQ(moves[1], DrawBookMove(moves, zeroFirst, 3, r)) << r;
}

TEST_F(BookTest, OnlyZeroWeightGivesNoMove) {
  WriteBook({{position.key.guard2, uint16_t(M("h2e2")), 0}});
  Load();
  EXPECT_EQ(1u, Candidates().size());
  EXPECT_EQ(0, PickBookMove());
}

TEST_F(BookTest, CandidatesCapAt128InFileOrder) {
  const uint32_t key = position.key.guard2;
  std::vector<BookRecord> book;
  for (int i = 0; i < 128; i++) book.push_back({key, uint16_t(M("h2e2")), 1});
  for (int i = 0; i < 72; i++) book.push_back({key, uint16_t(M("b2e2")), 60000});
  WriteBook(book);
  Load();
  std::vector<int> weights;
  const std::vector<Move> moves = Candidates(&weights);
  ASSERT_EQ(128u, moves.size());
  EXPECT_EQ(std::vector<Move>(128, M("h2e2")), moves);
  EXPECT_EQ(std::vector<int>(128, 1), weights);
  for (int i = 0; i < 20; i++) EXPECT_EQ(M("h2e2"), PickBookMove());
}

TEST_F(BookTest, RunOfEqualKeysReadFromItsFirstRecord) {
  const uint32_t key = position.key.guard2;
  const std::vector<const char*> run = {"h2e2", "b2e2", "c3c4", "g3g4", "h0g2"};
  std::vector<BookRecord> book = {{key - 1, uint16_t(M("b0c2")), 1}};
  for (const char* text : run) book.push_back({key, uint16_t(M(text)), 1});
  book.push_back({key + 1, uint16_t(M("g0e2")), 1});
  // The binary search's first probe is the middle record, the third of the run.
  WriteBook(book);
  Load();
  std::vector<Move> expected;
  for (const char* text : run) expected.push_back(M(text));
  EXPECT_EQ(expected, Candidates());
}

// Book h0g2 from the start position leads back into a position of the game: played while that
// position has been seen twice, dropped for the search once it has been seen three times.
TEST_F(BookTest, BookMoveDroppedOnThreefoldRepetition) {
  WriteBook({{position.key.guard2, uint16_t(M("h0g2")), 1}});
  Load();
  moveTimeLimit = 0;
  const std::vector<const char*> shuffle = {"h0g2", "h9g7", "g2h0", "g7h9"};
  for (int seen = 0; seen <= 3; seen++) {
    SetupPosition(position, nullptr);
    for (int i = 0; i < seen; i++) Play(shuffle);
    mainWorker.nodeCount = 0;
    const char* text = ThinkMoveToDepth(1);
    ASSERT_NE(text, nullptr);
    if (seen < 3) {
      EXPECT_STREQ("h0g2", text) << seen;
      EXPECT_EQ(0, mainWorker.nodeCount) << "book move searched after " << seen;
    } else {
      EXPECT_GT(mainWorker.nodeCount, 0) << "book move played into a third repetition";
    }
  }
}

TEST_F(BookTest, MakerFoldsMirrorsAndReportsBadGames) {
  // Two orientations of one opening: each game after h2e2 h9g7 has a mirror game after b2e2
  // b9g7's reflection, b9c7. Games 4 and 5 carry a bad move; line 6 is malformed.
  std::ofstream("games.tsv") << "# game\tresult\tplies\tmoves\n"
                             << "1\t1-0\t3\th2e2 h9g7 h0g2\n"
                             << "2\t1-0\t3\tb2e2 b9c7 b0c2\n"
                             << "3\t0-1\t3\th2e2 h9g7 h0g2\n"
                             << "4\t1/2-1/2\t3\th2e2 h9g7 h0h5\n"
                             << "5\t1-0\t3\th2e2 h9g7 zz99\n"
                             << "6\t1-0\th2e2\n"
                             << "h2e2 b9c7 h0g2 1-0\n";
  const CommandRun run =
      RunCommand(std::string(QUORVEX_TOOLS_DIR) + "/makebook --min-games 2 --min-plies 1 --depth 3 -o BOOK.DAT games.tsv");
  ASSERT_EQ(0, run.status);
  const std::string& err = run.err;
  EXPECT_NE(err.find("games.tsv:5: game 4, ply 3: 'h0h5'"), std::string::npos) << err;
  EXPECT_NE(err.find("games.tsv:6: game 5, ply 3: 'zz99' is not a move"), std::string::npos) << err;
  EXPECT_NE(err.find("games.tsv:7: 3 tab-separated fields"), std::string::npos) << err;
  EXPECT_NE(err.find("games read 6, used 6"), std::string::npos) << err;

  const std::string bytes = ReadFile("BOOK.DAT");
  ASSERT_EQ(0u, bytes.size() % 8);
  std::vector<BookRecord> records(bytes.size() / 8);
  memcpy(records.data(), bytes.data(), bytes.size());
  for (size_t i = 1; i < records.size(); i++) EXPECT_LE(records[i - 1].key, records[i].key);
  EXPECT_EQ(Line(int(records.size())), Load());

  // The start position is its own mirror: h2e2 and b2e2 share the pooled weight.
  std::vector<int> weights;
  EXPECT_EQ((std::vector<Move>{M("b2e2"), M("h2e2")}), Candidates(&weights));
  EXPECT_EQ(weights[0], weights[1]);
  // After either cannon move the book answers with the same horse, reflected to the board.
  Play({"h2e2"});
  EXPECT_EQ(std::vector<Move>{M("h9g7")}, Candidates());
  SetupPosition(position, nullptr);
  Play({"b2e2"});
  EXPECT_EQ(std::vector<Move>{M("b9c7")}, Candidates());
  // Only one side of that mirror pair is stored.
  SetupPosition(position, nullptr);
  Play({"h2e2"});
  const uint32_t a = position.key.guard2, b = MirrorKey(position);
  int stored = 0;
  for (const BookRecord& r : records) stored += r.key == a || r.key == b;
  EXPECT_EQ(1, stored);
  // h0g2 after h2e2 h9g7 was won once and lost once (games 1, 3), and b0c2 in the mirror game
  // won: three games folded into one record.
  Play({"h9g7"});
  EXPECT_EQ(std::vector<Move>{M("h0g2")}, Candidates());
}

// The shipped book is exactly what the committed games and the committed command make.
TEST_F(BookTest, ShippedBookRebuildsByteForByte) {
  const std::string source = QUORVEX_SOURCE_DIR;
  const CommandRun run = RunCommand("sh " + source + "/book/data/make_book.sh " + QUORVEX_TOOLS_DIR + "/makebook rebuilt.dat");
  ASSERT_EQ(0, run.status) << run.err;
  const std::string& err = run.err;
  const std::string rebuilt = ReadFile("rebuilt.dat");
  unlink("rebuilt.dat");
  const std::string shipped = ReadFile(source + "/book/data/BOOK.DAT");
  ASSERT_EQ(size_t(kBookCapacity) * 8, shipped.size());
  EXPECT_TRUE(rebuilt == shipped) << "rebuilt " << rebuilt.size() << " bytes differ from the shipped book\n" << err;
}

// Where the book is looked for: the first place holding a readable regular file wins, and a
// place holding anything else (nothing, a folder, a FIFO that would block an open) is passed
// over without a word; a book path that is set is the only place looked at.
TEST_F(BookTest, FirstRegularFileOfThePlacesWins) {
  const std::string installed = folder_.path() + "/installed.dat", chosen = folder_.path() + "/chosen.dat";
  auto write = [](const std::string& path, int records) {
    std::string bytes;
    for (int i = 0; i < records; i++) {
      const BookRecord r{uint32_t(i), uint16_t(M("h2e2")), 1};
      bytes.append(reinterpret_cast<const char*>(&r), 8);
    }
    std::ofstream(path, std::ios::binary) << bytes;
  };
  write(installed, 3);
  write(chosen, 5);
  bookInstalledPath = installed.c_str();

  // Nothing in the working directory's place, or something that is no regular file.
  EXPECT_EQ(Line(3), Load());
  ASSERT_EQ(0, mkdir("BOOK.DAT", 0700));
  EXPECT_EQ(Line(3), Load());
  ASSERT_EQ(0, rmdir("BOOK.DAT"));
  ASSERT_EQ(0, mkfifo("BOOK.DAT", 0600));
  EXPECT_EQ(Line(3), Load());
  ASSERT_EQ(0, unlink("BOOK.DAT"));
  // The working directory's book comes first.
  write("BOOK.DAT", 2);
  EXPECT_EQ(Line(2), Load());

  // A set path overrides every place; set to a missing file, it is refused and no book is used.
  ASSERT_EQ(1, SetBookPath(chosen.c_str()));
  EXPECT_EQ(Line(5), Load());
  ASSERT_EQ(1, SetBookPath((folder_.path() + "/missing.dat").c_str()));
  EXPECT_EQ("refused " + folder_.path() + "/missing.dat: it cannot be read\n", Load());
  EXPECT_EQ(0, BookCount);
  EXPECT_EQ(0, SetBookPath(std::string(5000, 'x').c_str()));  // too long: the setting stays
  EXPECT_EQ("", Load());
  ASSERT_EQ(1, SetBookPath(""));
  EXPECT_EQ(Line(2), Load());

  // None of the places holds a book: silent, the book stays.
  unlink("BOOK.DAT");
  bookInstalledPath = nullptr;
  EXPECT_EQ("", Load());
  EXPECT_EQ(2, BookCount);
  unlink(installed.c_str());
  unlink(chosen.c_str());
}

// The engine itself, as a user starts it: with a FIFO where its book should be, it must not hang
// before its banner; started from an unrelated folder, it finds the book beside its program.
TEST_F(BookTest, EngineStartsPastAFifoAndFindsTheBookBesideItself) {
  ASSERT_EQ(0, mkfifo("BOOK.DAT", 0600));
  CommandRun run = RunCommand("printf 'ping 1\\nquit\\n' | timeout 20 '" QUORVEX_ENGINE "' > out.txt");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("tellics say     Quorvex 0.6_WB\ntellics say     by Veldor\npong 1\n", ReadFile("out.txt"));
  unlink("BOOK.DAT");

  const std::string bin = folder_.path() + "/bin";
  ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
  run = RunCommand("cp '" QUORVEX_ENGINE "' '" + bin + "/quorvex' && cp '" QUORVEX_SOURCE_DIR "/book/data/BOOK.DAT' '" +
                   bin + "/BOOK.DAT'");
  ASSERT_EQ(0, run.status) << run.err;
  run = RunCommand("cd / && printf 'quit\\n' | timeout 20 '" + bin + "/quorvex' > '" + folder_.path() + "/out.txt'");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("tellics say     Quorvex 0.6_WB\ntellics say     by Veldor\n" + Line(kBookCapacity), ReadFile("out.txt"));
  for (const char* name : {"/quorvex", "/BOOK.DAT"}) unlink((bin + name).c_str());
  rmdir(bin.c_str());
  unlink("out.txt");
}

}  // namespace
