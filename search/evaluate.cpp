#include "search/evaluate.h"

// Until the full style has terms of its own it judges as the classic one does.
int EvaluateFull() { return StaticScore(); }
