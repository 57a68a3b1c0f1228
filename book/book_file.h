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
// Relative to the working directory: the engine is run from its own folder.
extern const char* const kBookPath;
extern BookRecord BookRecords[kBookCapacity];
extern int BookCount;

// Reads the book file at every engine reset: the path set by SetBookPath when one is set,
// else kBookPath.
void LoadBook();
// Makes path the place the book is read from (copied; a path of 4096 bytes or more is refused
// and keeps the old setting); null or "" goes back to kBookPath. Returns 1 if set.
int SetBookPath(const char* path);
// The path set, "" when none is.
const char* BookPathSet();
// While set (the xboard front end's way), LoadBook prints its report line.
extern int bookReportOn;
