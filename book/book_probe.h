#pragma once
#include "board/move.h"

// A weighted random book move for the global position (or its mirror image), or 0.
Move PickBookMove();
