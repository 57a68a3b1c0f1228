// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "board/position.h"

// Builds in dst the left-right mirror image of src (file f on 14 - f, same side to move), with
// its key, sums and a fresh setup record; the book probe looks that key up when the position
// itself is not in the book. Records beyond the first are left as they were.
void MirrorInto(const BoardState& src, BoardState& dst);
