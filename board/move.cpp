// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/move.h"

#include <cstdio>

static char moveText[32];  // room for any two squares, on the board or not

const char* MoveToText(Move mv) {
  // Only the low 16 bits are a move; masking keeps any value's text inside the buffer.
  Square from = MoveFrom(mv), to = MoveTo(mv) & 255;
  snprintf(moveText, sizeof moveText, "%c%d%c%d", SquareFile(from) + 94, 12 - SquareRow(from),
           SquareFile(to) + 94, 12 - SquareRow(to));
  return moveText;
}

Move TextToMove(const char* text) {
  // Masked to a byte each, so that text of any shape yields some 16-bit value.
  int from = (text[0] + 16 * ('9' - text[1]) - 46) & 255;
  int to = (text[2] + 16 * ('9' - text[3]) - 46) & 255;
  return from | to << 8;
}

bool IsMoveText(const char* text) {
  for (int i = 0; i < 4; i += 2) {
    if (text[i] < 'a' || text[i] > 'i') return false;
    if (text[i + 1] < '0' || text[i + 1] > '9') return false;
  }
  return true;
}
