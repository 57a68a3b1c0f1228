#include "search/ordering.h"

#include "rules/legality.h"
#include "search/search_state.h"
#include "search/see.h"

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
  // The full style's scores may be negative: all of them are keys.
  if (searchStyle == kStyleFull) {
    for (int i = 0; i < count; i++) keys[i] = historyScore[moves[i]];
    SortByKeys(moves, keys, count);
    return;
  }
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

// The full style's history moves each score toward +-kHistoryMax by a share of the distance
// left, so old merits fade and no score can overflow.
static void NudgeHistory(Move mv, int bonus) {
  int& h = historyScore[mv];
  h += bonus - h * (bonus < 0 ? -bonus : bonus) / kHistoryMax;
}

static int HistoryBonus(int depth) { return depth * depth < kHistoryBonusMax ? depth * depth : kHistoryBonusMax; }

void RecordGoodMove(Move mv, int depth) {
  if (searchStyle == kStyleFull) {
    // Captures are ordered by what they take; history and killers are for quiet moves.
    if (position.squares[MoveTo(mv)]) return;
    NudgeHistory(mv, HistoryBonus(depth));
  } else {
    historyScore[mv] += depth * depth;
  }
  int* killers = killerMoves[position.ply];
  if (killers[0] != mv) {
    killers[1] = killers[0];
    killers[0] = mv;
  }
}

void RecordBadQuiets(const Move* moves, int count, int depth) {
  for (int i = 0; i < count; i++) NudgeHistory(moves[i], -HistoryBonus(depth));
}

// Keys of the full style's list, highest first: captures that do not lose by the exchange,
// biggest victim and cheapest attacker first; the two killers; quiet moves by history; captures
// that lose. A capture of a piece worth no more than the capturer needs the exchange worked out.
constexpr int kGoodCaptureKey = 1 << 30;
constexpr int kKillerKey = 1 << 29;
constexpr int kBadCaptureKey = -(1 << 20);

static void KeyFullList(MovePicker& p) {
  for (int i = 0; i < p.moveCount; i++) {
    const Move m = p.moveList[i];
    const int victim = position.squares[MoveTo(m)];
    int key;
    if (victim) {
      const bool good = SeeValue(victim) >= SeeValue(position.squares[MoveFrom(m)]) || See(m) >= 0;
      key = (good ? kGoodCaptureKey : kBadCaptureKey) + CaptureGain(m);
    } else if (m == p.killer1) {
      key = kKillerKey + 1;
    } else if (m == p.killer2) {
      key = kKillerKey;
    } else {
      key = historyScore[m];
    }
    p.moveKeys[i] = key;
  }
}

// The full style's stages: 5 generates and keys the list, 6 serves its best key left.
static Move NextFullMove(MovePicker& p) {
  if (p.phase == 5) {
    p.phase = 6;
    p.moveCount = ListMoves(position, p.moveList, 0);
    KeyFullList(p);
    p.nextIndex = 0;
  }
  while (p.nextIndex < p.moveCount) {
    int at = p.nextIndex;
    for (int i = at + 1; i < p.moveCount; i++)
      if (p.moveKeys[i] > p.moveKeys[at]) at = i;
    const Move m = p.moveList[at];
    p.moveList[at] = p.moveList[p.nextIndex];
    p.moveKeys[at] = p.moveKeys[p.nextIndex];
    p.moveList[p.nextIndex] = m;
    p.nextIndex++;
    if (m != p.hashMove) return m;
  }
  return 0;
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
      if (searchStyle == kStyleFull) {
        p.phase = 5;
        return NextFullMove(p);
      }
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
    case 5:
    case 6:
      return NextFullMove(p);
    default:
      return 0;
  }
}
