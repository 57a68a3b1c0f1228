// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through the FEN reader; whatever it accepts is set up and its moves generated,
// tested, made and taken back, with the incremental state checked against a fresh count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen_reader.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/tables.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "tests/fuzz/fuzz_support.h"

static void CheckCounts(const BoardState& pos) {
  if (const char* fault = PositionFault(pos)) Fail(fault);
}

// The record stack is compared by its count alone, not its contents; the squares, side, sums, ply
// and all three key parts must match exactly.
static bool SameState(const BoardState& a, const BoardState& b) {
  return a.side == b.side && !memcmp(a.squares, b.squares, sizeof a.squares) && a.redSum == b.redSum &&
         a.blackSum == b.blackSum && a.ply == b.ply && a.recordCount == b.recordCount &&
         a.key.slotKey == b.key.slotKey && a.key.guard1 == b.key.guard1 && a.key.guard2 == b.key.guard2;
}

// Leaves pos as it found it, which lets it call itself between a move and its take-back. From the
// root with depth 2 it tries each move and each reply; root limits the costly list comparison to
// the first board.
static void CheckMoves(BoardState& pos, int depth, bool root) {
  int moves[kMaxMoves], captures[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  const int c = ListMoves(pos, captures, 1);
  if (n < 0 || n > kMaxMoves || c < 0 || c > kMaxMoves) Fail("list count out of range");
  const int own = SideMark(pos.side), foe = FoeMark(pos.side);
  for (int i = 0; i < n; i++) {
    const int from = MoveFrom(moves[i]), to = MoveTo(moves[i]);
    if (!kBoardSquare[from] || !kBoardSquare[to]) Fail("move leaves the board");
    if (!(pos.squares[from] & own) || (pos.squares[to] & own)) Fail("move of a wrong piece");
    if (!IsPseudoLegal(pos, moves[i])) Fail("generated move refused by IsPseudoLegal");
  }
  // The capture list is the capture subset of the full list, in the same order.
  if (root && n < kMaxMoves) {
    // j walks the capture list while i walks the full one, so a capture that is missing, extra or
    // out of order shows up as a mismatch or a leftover.
    int j = 0;
    for (int i = 0; i < n; i++)
      if (pos.squares[MoveTo(moves[i])] & foe) {
        if (j >= c || captures[j] != moves[i]) Fail("capture list is not the capture subset");
        j++;
      }
    if (j != c) Fail("capture list holds a move the full list lacks");
    // Every square pair: IsPseudoLegal accepts exactly the listed moves.
    static uint8_t listed[65536];
    // Indexed by the packed move, from in the low byte and to in the high one: 0x33 to 0x34 is
    // entry 0x3433.
    for (int i = 0; i < n; i++) listed[moves[i]] = 1;
    for (int from = 0x33; from <= 0xCB; from++) {
      if (!(pos.squares[from] & own)) continue;
      for (int to = 0; to < 256; to++)
        if (IsPseudoLegal(pos, from | to << 8) != listed[from | to << 8]) Fail("IsPseudoLegal disagrees with ListMoves");
    }
    // The table is static, so the entries set above are cleared one by one to leave it all zero
    // for the next board.
    for (int i = 0; i < n; i++) listed[moves[i]] = 0;
  }
  for (int i = 0; i < n; i++) {
    BoardState before = pos;
    // A refused move must already have been undone by PlayMove, so it gets no TakeBackMove.
    if (!PlayMove(pos, moves[i])) {
      if (!SameState(before, pos)) Fail("refused move changed the position");
      continue;
    }
    CheckCounts(pos);
    if (depth > 1) CheckMoves(pos, depth - 1, false);
    TakeBackMove(pos);
    if (!SameState(before, pos)) Fail("take-back did not restore the position");
  }
  // The pass is tried on every board reached, with no test for check first.
  BoardState before = pos;
  PlayNullMove(pos);
  CheckCounts(pos);
  TakeBackNullMove(pos);
  if (!SameState(before, pos)) Fail("null move take-back did not restore the position");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildKeyTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loop hands the reader at most a line's worth of text.
  char text[256];
  // Keeps one byte for the terminator, the only end mark the reader gets: 300 bytes are cut to
  // 255.
  if (size > sizeof text - 1) size = sizeof text - 1;
  memcpy(text, data, size);
  text[size] = 0;
  const int result = ReadFenBoard(text);
  if (result != 1 && result != 2 && result != kFenNoSlash && result != kFenBadRowEnd && result != kFenBadSide &&
      result != kFenBadPiece)
    Fail("unknown FEN result");
  if (result < 0) return 0;
  for (int i = 0; i < 90; i++)
    if (boardGrid[i] && !IsPieceCode(boardGrid[i])) Fail("grid holds no piece code");
  static BoardState pos;
  SetupPosition(pos, boardGrid);
  // The grid carries no side to move; a result of 2 means black, and 1 needs no further step.
  if (result == 2) GiveBlackTheMove(pos);
  CheckCounts(pos);
  KingUnderAttack(pos);
  CheckMoves(pos, 2, true);
  return 0;
}
