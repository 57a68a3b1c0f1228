// SPDX-License-Identifier: GPL-3.0-or-later
// Move text both ways: any text that has the shape of a move names two board squares and reads
// back unchanged; any 16-bit value converts to text inside the buffer without reading outside
// the tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "board/tables.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // TextToMove reads exactly four characters; the loop's line always has them (a short line
  // is zero-padded by its terminator, which IsMoveText refuses before any conversion).
  char text[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  memcpy(text, data, size < 4 ? size : 4);
  const bool shaped = IsMoveText(text);
  const Move mv = TextToMove(text);
  if (mv < 0 || mv > 0xFFFF) Fail("TextToMove outside 16 bits");
  if (shaped) {
    if (!kBoardSquare[MoveFrom(mv)] || !kBoardSquare[MoveTo(mv)]) Fail("move text names an off-board square");
    if (strncmp(MoveToText(mv), text, 4) || strlen(MoveToText(mv)) != 4) Fail("move text does not read back");
    const Move reflected = ReflectMove(mv);
    if (!kBoardSquare[MoveFrom(reflected)] || !kBoardSquare[MoveTo(reflected)]) Fail("reflection leaves the board");
    if (ReflectMove(reflected) != mv) Fail("reflecting twice is not the identity");
  }
  // Values that are no board move (a stale book record, say) must still convert safely.
  if (size >= 6) {
    const Move raw = data[4] | data[5] << 8;
    const char* t = MoveToText(raw);
    if (strlen(t) > 15) Fail("move text overran its buffer");
    if (kBoardSquare[MoveFrom(raw)] && kBoardSquare[MoveTo(raw)]) {
      if (strlen(t) != 4 || !IsMoveText(t) || TextToMove(t) != raw) Fail("board move does not round-trip");
    }
  }
  return 0;
}
