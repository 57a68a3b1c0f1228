// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The records are read straight into memory, so the in-memory layout must be the file's.
static_assert(sizeof(BookRecord) == 8, "a book record is 8 bytes");

const char* const kBookPath = "../quorvex/BOOK.DAT";

#ifdef QUORVEX_BOOK_DIR
const char* bookInstalledPath = QUORVEX_BOOK_DIR "/BOOK.DAT";
#else
const char* bookInstalledPath = nullptr;
#endif

BookRecord BookRecords[kBookCapacity];
int BookCount;
int bookReportOn = 1;
int lastBookLoad = kBookMissing;
void (*bookRefusalReporter)(const char* path, const char* why);

static char bookPathSet[4096];
static char bookBesideProgram[4096];
// The path refused last, "" after anything else: a refusal is reported once in a row.
static char lastRefusedPath[4096];

int SetBookPath(const char* path) {
  if (!path) path = "";
  const size_t length = strlen(path);
  if (length >= sizeof bookPathSet) return 0;
  memcpy(bookPathSet, path, length + 1);
  lastRefusedPath[0] = 0;
  return 1;
}

// Every book move a piece can make, by its 16-bit move field (source in the low byte): from a
// square of the board to another along a line, a step or two on a diagonal (advisor, elephant),
// or a horse's jump. The check runs at every engine reset over every record, so it is one bit.
namespace {
struct BookMoveBits {
  uint64_t words[65536 / 64];
};

constexpr bool OnBoard(int sq) { return sq / 16 >= 3 && sq / 16 <= 12 && sq % 16 >= 3 && sq % 16 <= 11; }

constexpr BookMoveBits MakeBookMoveBits() {
  BookMoveBits bits{};
  for (int from = 0; from < 256; from++)
    for (int to = 0; to < 256; to++) {
      if (!OnBoard(from) || !OnBoard(to) || from == to) continue;
      const int dr = to / 16 - from / 16, df = to % 16 - from % 16;
      const int r = dr < 0 ? -dr : dr, f = df < 0 ? -df : df;
      if (r == 0 || f == 0 || (r == f && r <= 2) || (r == 1 && f == 2) || (r == 2 && f == 1)) {
        const int move = from | to << 8;
        bits.words[move >> 6] |= uint64_t(1) << (move & 63);
      }
    }
  return bits;
}

constexpr BookMoveBits kBookMoveBits = MakeBookMoveBits();
}  // namespace

static bool IsBoardMove(uint16_t move) { return kBookMoveBits.words[move >> 6] >> (move & 63) & 1; }

const char* BookShapeFault(const BookRecord* records, int count, int64_t size) {
  static char text[96];
  if (size % int64_t(sizeof(BookRecord))) {
    snprintf(text, sizeof text, "its size, %lld bytes, is no whole number of 8-byte records", (long long)size);
    return text;
  }
  if (count == 0) return "it holds no records";
  for (int i = 0; i < count; i++) {
    if (i > 0 && records[i].key < records[i - 1].key) {
      snprintf(text, sizeof text, "its keys are out of order at record %d", i + 1);
      return text;
    }
    if (!IsBoardMove(records[i].move)) {
      snprintf(text, sizeof text, "record %d holds no move on the board", i + 1);
      return text;
    }
  }
  return nullptr;
}

// A file refused: no book from now on, and the reason said unless it was just said for the path.
static int RefuseBook(const char* path, const char* why) {
  BookCount = 0;
  if (strcmp(path, lastRefusedPath)) {
    snprintf(lastRefusedPath, sizeof lastRefusedPath, "%s", path);
    if (bookRefusalReporter) bookRefusalReporter(path, why);
  }
  return lastBookLoad = kBookRefused;
}

const char* BookPathSet() { return bookPathSet; }

// BOOK.DAT in the folder of the running program, or null when the kernel does not say where
// that is. An installed engine is started by name from anywhere, so its working directory
// tells nothing.
static const char* BookBesideProgram() {
  static const char kName[] = "/BOOK.DAT";
  const ssize_t n = readlink("/proc/self/exe", bookBesideProgram, sizeof bookBesideProgram - sizeof kName);
  if (n <= 0 || size_t(n) >= sizeof bookBesideProgram - sizeof kName) return nullptr;
  bookBesideProgram[n] = 0;
  char* slash = strrchr(bookBesideProgram, '/');
  if (!slash) return nullptr;
  memcpy(slash, kName, sizeof kName);
  return bookBesideProgram;
}

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, before the engine
// has even said hello. Only a regular file has a size to read a book by.
int OpenFirstBook(const char* const* paths, int count) {
  for (int i = 0; i < count; i++) {
    if (!paths[i] || !paths[i][0]) continue;
    const int fd = open(paths[i], O_RDONLY | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    close(fd);
  }
  return -1;
}

// Replaces the loaded book by the file's records, at most kBookCapacity of them; when no usual
// place holds a book the last book stays. Only the records actually read are counted, so a file
// that shrinks between the size and the read leaves no stale records in use.
// Plain descriptors rather than stdio: the reset runs while the engine plays, and a FILE would
// take heap memory.
int LoadBook() {
  const char* places[3] = {bookPathSet, nullptr, nullptr};
  int count = 1;
  if (!bookPathSet[0]) {
    places[0] = kBookPath;
    places[1] = bookInstalledPath;
    places[2] = BookBesideProgram();
    count = 3;
  }
  int fd = -1, opened = 0;
  for (; opened < count && fd < 0; opened++) fd = OpenFirstBook(places + opened, 1);
  if (fd < 0) {
    if (bookPathSet[0]) return RefuseBook(bookPathSet, "it cannot be read");
    lastRefusedPath[0] = 0;
    return lastBookLoad = kBookMissing;
  }
  const char* path = places[opened - 1];
  off_t size = lseek(fd, 0, SEEK_END);
  off_t records = size > 0 ? size / off_t(sizeof(BookRecord)) : 0;
  if (records > kBookCapacity) records = kBookCapacity;
  size_t wanted = size_t(records) * sizeof(BookRecord), got = 0;
  if (lseek(fd, 0, SEEK_SET) == 0) {
    char* into = reinterpret_cast<char*>(BookRecords);
    while (got < wanted) {
      ssize_t n = read(fd, into + got, wanted - got);
      if (n <= 0) break;
      got += size_t(n);
    }
  }
  close(fd);
  const int whole = int(got / sizeof(BookRecord));
  if (const char* why = BookShapeFault(BookRecords, whole, got < wanted ? int64_t(got) : int64_t(size)))
    return RefuseBook(path, why);
  BookCount = whole;
  lastRefusedPath[0] = 0;
  lastBookLoad = kBookLoaded;
  if (bookReportOn) printf("%s: Success opening book Size = [%d (of %lu)].\n", "LoadBook", BookCount, (unsigned long)sizeof(BookRecord));
  return kBookLoaded;
}
