#include "book/book_file.h"

BookRecord BookRecords[kBookCapacity];
int BookCount;

// The book comes later; until then there is nothing to load.
void LoadBook() {}
