#include "book/book_file.h"

// The book comes later; until then there is nothing to load.
void LoadBook() {}
