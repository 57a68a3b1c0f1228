// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/move_limit.h"

#include <cstring>

#include "board/game.h"
#include "board/piece.h"

bool ResetsMoveLimit(const BoardState& pos, Move mv) {
  const int from = MoveFrom(mv), to = MoveTo(mv);
  return pos.squares[to] || ((pos.squares[from] & 7) == kPawn && !OnOneRow(from, to));
}

// The count of pos; ofGame: pos is the global position or a copy of it, whose trimmed stack
// goes on in the game's older records.
static int CountMoves(const BoardState& pos, bool ofGame) {
  // The game's records oldest first: the older ones kept by the game, then the stack's.
  const bool dropped = pos.records[0].captured == kDroppedMark && ofGame;
  const int older = dropped ? game.droppedCount : 0;
  int bottom = pos.recordCount - 1;
  while (bottom > 0 && pos.records[bottom].move) bottom--;
  const int total = older + pos.recordCount - 1;
  const int oldest = bottom > 0 ? older + bottom : 0;  // a null move inside the stack ends the walk
  auto record = [&](int v) -> const MoveRecord& {
    return v < older ? game.dropped[v] : pos.records[1 + v - older];
  };
  // The board taken back move by move tells which piece made each move.
  uint8_t squares[256];
  memcpy(squares, pos.squares, sizeof squares);
  int count = 0;
  for (int v = total - 1; v >= oldest; v--) {
    const MoveRecord& rec = record(v);
    const int from = MoveFrom(rec.move), to = MoveTo(rec.move);
    const int piece = squares[to];
    if (rec.captured || ((piece & 7) == kPawn && !OnOneRow(from, to))) return count - (rec.inCheck ? 1 : 0);
    const bool answered = v > oldest ? record(v - 1).inCheck : (dropped || bottom > 0 ? 0 : pos.records[0].inCheck);
    count += !rec.inCheck && !answered;
    squares[from] = uint8_t(piece);
    squares[to] = 0;
  }
  // The start: a check on the start board takes one off too.
  const bool startInCheck = bottom > 0 ? pos.records[bottom].inCheck : (dropped ? false : pos.records[0].inCheck);
  return count - (startInCheck ? 1 : 0);
}

int MoveLimitCount(const BoardState& pos) { return CountMoves(pos, &pos == &position); }

int GameCopyMoveLimitCount(const BoardState& pos) { return CountMoves(pos, true); }
