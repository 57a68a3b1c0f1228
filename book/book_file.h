// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// Book records as they lie in the file, 8 bytes little-endian:
//   bytes 0..3  key     guard2 of the position the move is played in
//   bytes 4..5  move    source square in byte 4, destination in byte 5
//   bytes 6..7  weight  0: listed but never chosen
struct BookRecord {
  uint32_t key;
  uint16_t move;
  uint16_t weight;
};

constexpr int kBookCapacity = 16384;
// Relative to the working directory: the engine run from its own folder finds its book first.
extern const char* const kBookPath;
// The book installed with the engine (fixed when it is built); null looks for none there.
extern const char* bookInstalledPath;
extern BookRecord BookRecords[kBookCapacity];
extern int BookCount;

// What became of a LoadBook.
enum BookLoad : int {
  kBookLoaded,   // a book was read
  kBookMissing,  // none of the usual places holds a file: the last book stays
  kBookRefused,  // the file is no book, or the path set cannot be read: no book from now on
};
// Reads the book at every engine reset from the first of these that is a readable regular
// file: the path set by SetBookPath alone when one is set; otherwise kBookPath, then
// bookInstalledPath, then BOOK.DAT beside the program itself. A file without the shape of a
// book (BookShapeFault), or a path set that cannot be read, is refused: the engine then plays
// without a book, and bookRefusalReporter, when set, is told why, once for each refused path in
// a row (so that the reset of every game does not say it again).
int LoadBook();
// The outcome of the last LoadBook.
extern int lastBookLoad;
// Called with the path and the reason when LoadBook refuses a file; each front end says it in
// its protocol's words.
extern void (*bookRefusalReporter)(const char* path, const char* why);
// Why the records read from a file of size bytes are no book, or null: a book is a whole number
// of records, at least one, keys in ascending order, each move from a square of the board to
// another one that a piece can reach in one move (a line, a diagonal step of one or two, a
// horse's jump).
const char* BookShapeFault(const BookRecord* records, int count, int64_t size);

// Makes `path` the only place the book is read from (copied; longer paths than 4095 bytes are
// refused and keep the old setting). Null or "" goes back to the usual places. Returns 1 if set;
// the next refusal is then reported even if it names the path refused last.
int SetBookPath(const char* path);
// The path SetBookPath set, "" when none is.
const char* BookPathSet();
// While set (the xboard front end's way), LoadBook prints its report line.
extern int bookReportOn;

// The descriptor of the first of the `count` paths that is a readable regular file, or -1.
// Never blocks on a FIFO or a device; null paths are skipped.
int OpenFirstBook(const char* const* paths, int count);
