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

// Reads the book at every engine reset from the first of these that is a readable regular
// file: the path set by SetBookPath alone when one is set; otherwise kBookPath, then
// bookInstalledPath, then BOOK.DAT beside the program itself.
void LoadBook();

// Makes `path` the only place the book is read from (copied; longer paths than 4095 bytes are
// refused and keep the old setting). Null or "" goes back to the usual places. Returns 1 if set.
int SetBookPath(const char* path);
// The path SetBookPath set, "" when none is.
const char* BookPathSet();
// While set (the xboard front end's way), LoadBook prints its report line.
extern int bookReportOn;

// The descriptor of the first of the `count` paths that is a readable regular file, or -1.
// Never blocks on a FIFO or a device; null paths are skipped.
int OpenFirstBook(const char* const* paths, int count);
