// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/picker.h"

#include "board/position.h"
#include "rules/legality.h"
#include "search/full/see.h"

void SortFullByHistory(int* moves, int count) {
  int keys[kMaxMoves];
  for (int i = 0; i < count; i++) keys[i] = historyScore[moves[i]];
  SortByKeys(moves, keys, count);
}

void StartFullPicker(FullMovePicker& p, Move hashMove) {
  p.hashMove = hashMove;
  p.killer1 = killerMoves[position.ply][0];
  p.killer2 = killerMoves[position.ply][1];
  p.stage = kFullPickHash;
}

// Each score moves toward +-kHistoryMax by a share of the distance left, so old merits fade and
// no score can overflow.
static void NudgeHistory(Move mv, int bonus) {
  int& h = historyScore[mv];
  h += bonus - h * (bonus < 0 ? -bonus : bonus) / kHistoryMax;
}

static int HistoryBonus(int depth) { return depth * depth < kHistoryBonusMax ? depth * depth : kHistoryBonusMax; }

void RecordFullGoodMove(Move mv, int depth) {
  // Captures are ordered by what they take; history and killers are for quiet moves.
  if (position.squares[MoveTo(mv)]) return;
  NudgeHistory(mv, HistoryBonus(depth));
  PushKiller(mv);
}

void RecordBadQuiets(const Move* moves, int count, int depth) {
  for (int i = 0; i < count; i++) NudgeHistory(moves[i], -HistoryBonus(depth));
}

// Keys of the list, highest first: captures that do not lose by the exchange, biggest victim
// and cheapest attacker first; the two killers; quiet moves by history; captures that lose. A
// capture of a piece worth no more than the capturer needs the exchange worked out.
constexpr int kGoodCaptureKey = 1 << 30;
constexpr int kKillerKey = 1 << 29;
constexpr int kBadCaptureKey = -(1 << 20);

static void KeyList(FullMovePicker& p) {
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

Move NextFullMove(FullMovePicker& p) {
  switch (p.stage) {
    case kFullPickHash:
      // The table's move is checked against the board: a false match must never reach PlayMove.
      if (p.hashMove) {
        p.stage = kFullPickGenerate;
        if (IsPseudoLegal(position, p.hashMove)) return p.hashMove;
      }
      [[fallthrough]];
    case kFullPickGenerate:
      p.stage = kFullPickList;
      p.moveCount = ListMoves(position, p.moveList, 0);
      KeyList(p);
      p.nextIndex = 0;
      [[fallthrough]];
    case kFullPickList:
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
    default:
      return 0;
  }
}
