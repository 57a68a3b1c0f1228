#include "book/book_file.h"

#include <cstdio>

// The records are read straight into memory, so the in-memory layout must be the file's.
static_assert(sizeof(BookRecord) == 8, "a book record is 8 bytes");

const char* const kBookPath = "../quorvex/BOOK.DAT";

BookRecord BookRecords[kBookCapacity];
int BookCount;

// Replaces the loaded book by the file's whole records, at most kBookCapacity of them; a missing
// file keeps the last book. Only the records actually read are counted, so a file that shrinks
// between the size and the read (or a folder of that name) leaves no stale records in use.
void LoadBook() {
  FILE* f = fopen(kBookPath, "rb");
  if (!f) return;
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  long count = size > 0 ? size / long(sizeof(BookRecord)) : 0;
  if (count > kBookCapacity) count = kBookCapacity;
  rewind(f);
  BookCount = count > 0 ? int(fread(BookRecords, sizeof(BookRecord), size_t(count), f)) : 0;
  fclose(f);
  printf("%s: Success opening book Size = [%d (of %lu)].\n", "LoadBook", BookCount, (unsigned long)sizeof(BookRecord));
}
