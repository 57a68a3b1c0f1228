#pragma once
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
#include "rules/movegen.h"

extern int historyScore[65536];
extern int killerMoves[kMaxPly][2];
extern const uint8_t kCaptureValue[24];

// Serves the hash move, then the ply's two killers, then every other move by history score;
// moves are generated only once the first stages are used up. The full style serves, after the
// hash move, the captures that do not lose material (biggest victim first), the killers, the
// quiet moves by history and last the losing captures, picking the best key left each time.
struct MovePicker {
  int hashMove;
  int killer1;
  int killer2;
  int phase;
  int nextIndex;
  int moveCount;
  int moveList[kMaxMoves];
  int moveKeys[kMaxMoves];
};

inline int CaptureGain(Move mv) {
  return 8 * kCaptureValue[position.squares[MoveTo(mv)]] - kCaptureValue[position.squares[MoveFrom(mv)]];
}

// Readies the picker for the global position at its ply: the table's move, then that ply's
// killers.
void StartMovePicker(MovePicker& picker, Move hashMove);
// Next move to try, or 0 for good once none is left.
Move NextMove(MovePicker& picker);
// Credits the best move of a node searched to depth: history by depth squared, and first
// killer of the global position's ply (the old first becomes the second). The full style
// credits quiet moves only, and keeps its history within +-kHistoryMax.
void RecordGoodMove(Move mv, int depth);
constexpr int kHistoryMax = 16384;
constexpr int kHistoryBonusMax = 1600;
// Full style: debits the quiet moves searched before the one that cut a node of depth off.
void RecordBadQuiets(const Move* moves, int count, int depth);
// Stable sorts, greatest key first; equal keys keep generation order, so every run on every
// machine searches the same tree.
void SortByHistory(int* moves, int count);
void SortByGain(int* moves, int count);
