#include "search/ordering.h"

#include "rules/legality.h"

int historyScore[65536];
int killerMoves[kMaxPly][2];

// clang-format off
const uint8_t kCaptureValue[24] = {
  0, 0, 0, 0, 0, 0, 0, 0,
  5, 1, 1, 3, 4, 3, 2, 0,  // red:   K A E H R C P
  5, 1, 1, 3, 4, 3, 2, 0,  // black: k a e h r c p
};
// clang-format on

// Insertion sort on precomputed keys: lists are short and often nearly sorted.
static void SortByKeys(int* moves, int* keys, int count) {
  for (int i = 1; i < count; i++) {
    int m = moves[i], k = keys[i], j = i - 1;
    for (; j >= 0 && keys[j] < k; j--) {
      moves[j + 1] = moves[j];
      keys[j + 1] = keys[j];
    }
    moves[j + 1] = m;
    keys[j + 1] = k;
  }
}

// History scores never fall below 0, and most moves have none: those keep their order behind
// the scored ones, which alone need sorting. The result is the stable sort's.
void SortByHistory(int* moves, int count) {
  int keys[kMaxMoves], unscored[kMaxMoves];
  int scored = 0, rest = 0;
  for (int i = 0; i < count; i++) {
    int k = historyScore[moves[i]];
    if (k) {
      keys[scored] = k;
      moves[scored++] = moves[i];
    } else {
      unscored[rest++] = moves[i];
    }
  }
  SortByKeys(moves, keys, scored);
  for (int i = 0; i < rest; i++) moves[scored + i] = unscored[i];
}

void SortByGain(int* moves, int count) {
  int keys[kMaxMoves];
  for (int i = 0; i < count; i++) keys[i] = CaptureGain(moves[i]);
  SortByKeys(moves, keys, count);
}

void StartMovePicker(MovePicker& p, Move hashMove) {
  p.hashMove = hashMove;
  p.killer1 = killerMoves[position.ply][0];
  p.killer2 = killerMoves[position.ply][1];
  p.phase = 0;
}

void RecordGoodMove(Move mv, int depth) {
  historyScore[mv] += depth * depth;
  int* killers = killerMoves[position.ply];
  if (killers[0] != mv) {
    killers[1] = killers[0];
    killers[0] = mv;
  }
}

Move NextMove(MovePicker& p) {
  switch (p.phase) {
    case 0:
      // The table's move is checked against the board: a false match must never reach PlayMove.
      if (p.hashMove) {
        p.phase = 1;
        if (IsPseudoLegal(position, p.hashMove)) return p.hashMove;
      }
      [[fallthrough]];
    case 1:
      if (p.killer1 && p.killer1 != p.hashMove) {
        p.phase = 2;
        if (IsPseudoLegal(position, p.killer1)) return p.killer1;
      }
      [[fallthrough]];
    case 2:
      if (p.killer2 && p.killer2 != p.hashMove) {
        p.phase = 3;
        if (IsPseudoLegal(position, p.killer2)) return p.killer2;
      }
      [[fallthrough]];
    case 3:
      p.phase = 4;
      p.moveCount = ListMoves(position, p.moveList, 0);
      SortByHistory(p.moveList, p.moveCount);
      p.nextIndex = 0;
      [[fallthrough]];
    case 4:
      while (p.nextIndex < p.moveCount) {
        Move m = p.moveList[p.nextIndex++];
        if (m != p.hashMove && m != p.killer1 && m != p.killer2) return m;
      }
      return 0;
    default:
      return 0;
  }
}
