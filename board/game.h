// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole game played on the global position since it was set up. The position's stack holds
// only the newest records of a long game; the older ones are kept here, together with the
// position the game started from, so that a take-back can reach any move and a repetition
// test can see every position since the last capture.
#include <cstdint>

#include "board/position.h"

// The longest game kept; a longer one is refused rather than forgotten.
constexpr int kMaxGamePlies = 4096;
// `captured` of the bottom record of a stack trimmed by TrimGameRecords: the game's older
// records are in `game.dropped`. No piece has this code.
constexpr uint8_t kDroppedMark = 0xFF;

struct GameRecord {
  BoardGrid startGrid;  // the board the game started from
  int32_t startSide;    // and its side to move
  int32_t droppedCount;
  MoveRecord dropped[kMaxGamePlies];  // the oldest game records, oldest first
};

extern GameRecord game;

// Moves made on the global position since it was set up, a passed turn (a null move, which the
// protocol's colour commands make) counting as one; valid between searches.
int GamePlies();
// True when the game has no room for another move.
bool GameIsFull();
// TrimRecords for the global position, keeping the records it drops in the game record.
void TrimGameRecords();
// Takes back the last count moves (passed turns included) of the game on the global position:
// from the stack when it holds them, else by setting up the game's start again and replaying
// the moves that remain.
// False, with nothing changed, when the game has fewer moves.
bool TakeBackGameMoves(int count);
