// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the book file: loaded the way every engine reset loads it (a book only when
// it has a book's shape), then, whether loaded or not, put in memory as the book and probed on a
// few positions and their mirror images. Whatever the probe offers must be a move of the side to
// move by the piece rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"
#include "tests/fuzz/fuzz_support.h"

// Positions probed: the start, after a first move each way (one the mirror of the other), a
// middle game, and a board with black to move.
static const char* const kProbeFens[] = {
    "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1",
    "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RHEAKAEHR b - - 0 1",
    "rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/4C2C1/9/RHEAKAEHR b - - 0 1",
    "r1eakaeh1/9/1ch4c1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1H2/9/RHEAKAE1R b - - 0 1",
    "3ak4/4a4/4e4/9/9/9/9/4E4/4A4/3AK4 b - - 0 1",
};
constexpr int kProbeCount = sizeof kProbeFens / sizeof kProbeFens[0];

static BoardState probeBoards[kProbeCount];
// guard2 of each probe position and of its mirror image: keys a rewritten input can aim at.
static uint32_t probeKeys[2 * kProbeCount];

static void SetUpProbe(int i, BoardState& pos) {
  if (SetupFenPosition(pos, kProbeFens[i]) < 0) Fail("probe position does not read");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The book is read from ../quorvex/BOOK.DAT: work inside <tmp>/quorvex.
  EnterFuzzWorkDir("quorvex-book-fuzz");
  BuildKeyTables();
  for (int i = 0; i < kProbeCount; i++) {
    SetUpProbe(i, probeBoards[i]);
    probeKeys[2 * i] = probeBoards[i].key.guard2;
    // The mirror image, read from the board turned left to right.
    BoardGrid mirrored;
    for (int r = 0; r < 10; r++)
      for (int f = 0; f < 9; f++) mirrored[9 * r + f] = boardGrid[9 * r + 8 - f];
    BoardState m;
    SetupPosition(m, mirrored);
    probeKeys[2 * i + 1] = m.key.guard2 ^ (probeBoards[i].side ? SideToMoveKey.guard2 : 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses how the rest is used. With its low bit set every key is replaced by
  // a probe key, so that candidate walks, weights and mirrored moves are reached and not only
  // misses; otherwise the rest is the file as it stands.
  if (size == 0) return 0;
  static uint8_t file[(kBookCapacity + 2) * 8];
  const size_t n = size - 1 > sizeof file ? sizeof file : size - 1;
  memcpy(file, data + 1, n);
  if (data[0] & 1)
    for (size_t at = 0; at + 8 <= n; at += 8) {
      const uint32_t key = probeKeys[file[at] % (2 * kProbeCount)];
      memcpy(file + at, &key, 4);
    }
  FILE* f = fopen("BOOK.DAT", "wb");
  if (!f) abort();
  if (n) fwrite(file, 1, n, f);
  fclose(f);

  const int whole = int(n / 8 > size_t(kBookCapacity) ? kBookCapacity : n / 8);
  const bool book = !BookShapeFault(reinterpret_cast<const BookRecord*>(file), whole, int64_t(n));
  const int loaded = LoadBook();
  if (loaded != (book ? kBookLoaded : kBookRefused)) Fail("the load does not follow the file's shape");
  const int expected = book ? whole : 0;
  if (BookCount != expected) Fail("BookCount does not follow the file");
  if (memcmp(BookRecords, file, size_t(expected) * 8)) Fail("records differ from the file");
  // The probe must stand any records in memory, a book's shape or not.
  memcpy(BookRecords, file, size_t(whole) * 8);
  BookCount = whole;

  for (int i = 0; i < kProbeCount; i++) {
    position = probeBoards[i];
    const BoardState before = position;
    for (int draw = 0; draw < 3; draw++) {
      const Move mv = PickBookMove();
      if (memcmp(&before, &position, sizeof position)) Fail("the probe changed the position");
      if (mv && !IsPseudoLegal(position, mv)) Fail("book move breaks the piece rules");
    }
  }
  // A vanished file keeps the book there was.
  unlink("BOOK.DAT");
  if (LoadBook() != kBookMissing || BookCount != whole) Fail("a missing file changed the loaded book");
  return 0;
}
