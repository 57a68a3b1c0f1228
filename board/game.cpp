// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/game.h"

#include <cstring>

#include "board/keys.h"

GameRecord game;

static bool StackHasDropped() { return position.records[0].captured == kDroppedMark; }

int GamePlies() { return (StackHasDropped() ? game.droppedCount : 0) + position.recordCount - 1; }

bool GameIsFull() { return GamePlies() >= kMaxGamePlies; }

// Takes back the newest record, a move or a passed turn (a null move).
static void TakeBackRecord(BoardState& pos) {
  if (pos.records[pos.recordCount - 1].move)
    TakeBackMove(pos);
  else
    TakeBackNullMove(pos);
}

// The game's start, found by taking back every record of a copy of the untrimmed stack.
static void RememberGameStart() {
  static BoardState start;
  start = position;
  while (start.recordCount > 1) TakeBackRecord(start);
  for (int r = 0; r < 10; r++)
    for (int f = 0; f < 9; f++) game.startGrid[9 * r + f] = start.squares[(r + 3) * 16 + f + 3];
  game.startSide = start.side;
  game.droppedCount = 0;
}

void TrimGameRecords() {
  if (!StackNeedsTrim(position)) return;
  if (!StackHasDropped()) RememberGameStart();
  const int count = position.recordCount - kRecordsKept - 1;  // records[1 .. count] go
  // Only a game played past the length check could overflow; it keeps its newest records.
  const bool fits = game.droppedCount + count <= kMaxGamePlies;
  if (fits) {
    memcpy(&game.dropped[game.droppedCount], &position.records[1], count * sizeof(MoveRecord));
    game.droppedCount += count;
  }
  TrimRecords(position);
  if (fits) position.records[0].captured = kDroppedMark;
}

bool TakeBackGameMoves(int count) {
  if (count < 0 || count > GamePlies()) return false;
  if (count < position.recordCount) {
    for (int i = 0; i < count; i++) TakeBackRecord(position);
    return true;
  }
  static Move moves[kMaxGamePlies];
  int n = 0;
  for (int i = 0; i < game.droppedCount; i++) moves[n++] = game.dropped[i].move;
  for (int i = 1; i < position.recordCount; i++) moves[n++] = position.records[i].move;
  n -= count;
  SetupPosition(position, game.startGrid);
  if (game.startSide == kBlack) {
    position.side = kBlack;
    XorKey(position.key, SideToMoveKey);
  }
  game.droppedCount = 0;
  // Every move was legal when it was played, so the board takes each again.
  for (int i = 0; i < n; i++) {
    TrimGameRecords();
    if (moves[i])
      PlayMove(position, moves[i]);
    else
      PlayNullMove(position);
  }
  return true;
}
