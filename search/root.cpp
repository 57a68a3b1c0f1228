#include "search/root.h"

Move rootBestMove;
int32_t nodeCount;
int postEnabled;
uint32_t moveTimeLimit;

// The search is not in yet: without it the engine has no move to offer.
const char* ThinkMove() { return nullptr; }
