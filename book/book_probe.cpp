#include "book/book_probe.h"

Move PickBookMove() { return 0; }
