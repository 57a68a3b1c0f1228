#pragma once
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
#include "rules/movegen.h"

extern int historyScore[65536];
extern int killerMoves[kMaxPly][2];
extern const uint8_t kCaptureValue[24];

// Serves the hash move, then the ply's two killers, then every other move by history score;
// moves are generated only once the first stages are used up.
struct MovePicker {
  int hashMove;
  int killer1;
  int killer2;
  int phase;
  int nextIndex;
  int moveCount;
  int moveList[kMaxMoves];
};

inline int CaptureGain(Move mv) {
  return 8 * kCaptureValue[position.squares[MoveTo(mv)]] - kCaptureValue[position.squares[MoveFrom(mv)]];
}

// Next move to try, or 0 for good once none is left.
Move NextMove(MovePicker& picker);
// Comparisons in the C library's convention: negative puts a first (greater key first).
int OrderByHistory(const void* a, const void* b);
int OrderByGain(const void* a, const void* b);
// Stable sorts, greatest key first; equal keys keep generation order, so every run on every
// machine searches the same tree.
void SortByHistory(int* moves, int count);
void SortByGain(int* moves, int count);
