#include "book/book_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The records are read straight into memory, so the in-memory layout must be the file's.
static_assert(sizeof(BookRecord) == 8, "a book record is 8 bytes");

const char* const kBookPath = "../quorvex/BOOK.DAT";

BookRecord BookRecords[kBookCapacity];
int BookCount;
int bookReportOn = 1;

static char bookPathSet[4096];

int SetBookPath(const char* path) {
  if (!path) path = "";
  const size_t length = strlen(path);
  if (length >= sizeof bookPathSet) return 0;
  memcpy(bookPathSet, path, length + 1);
  return 1;
}

const char* BookPathSet() { return bookPathSet; }

// Replaces the loaded book by the file's whole records, at most kBookCapacity of them; a missing
// file keeps the last book. Only the records actually read are counted, so a file that shrinks
// between the size and the read (or a folder of that name) leaves no stale records in use.
// Plain descriptors rather than stdio: the reset runs while the engine plays, and a FILE would
// take heap memory.
void LoadBook() {
  int fd = open(bookPathSet[0] ? bookPathSet : kBookPath, O_RDONLY);
  if (fd < 0) return;
  off_t size = lseek(fd, 0, SEEK_END);
  off_t count = size > 0 ? size / off_t(sizeof(BookRecord)) : 0;
  if (count > kBookCapacity) count = kBookCapacity;
  size_t wanted = size_t(count) * sizeof(BookRecord), got = 0;
  if (lseek(fd, 0, SEEK_SET) == 0) {
    char* into = reinterpret_cast<char*>(BookRecords);
    while (got < wanted) {
      ssize_t n = read(fd, into + got, wanted - got);
      if (n <= 0) break;
      got += size_t(n);
    }
  }
  close(fd);
  BookCount = int(got / sizeof(BookRecord));
  if (bookReportOn) printf("%s: Success opening book Size = [%d (of %lu)].\n", "LoadBook", BookCount, (unsigned long)sizeof(BookRecord));
}
