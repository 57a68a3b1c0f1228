// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/picker.h"

#include "board/position.h"
#include "rules/legality.h"
#include "search/full/see.h"
#include "search/worker.h"

void SortFullByHistory(int* moves, int count) {
  SearchWorker& w = ThisWorker();
  int keys[kMaxMoves];
  for (int i = 0; i < count; i++) keys[i] = w.historyScore[moves[i]];
  SortByKeys(moves, keys, count);
}

void StartFullPicker(FullMovePicker& p, Move hashMove) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  p.hashMove = hashMove;
  p.killer1 = w.killerMoves[pos.ply][0];
  p.killer2 = w.killerMoves[pos.ply][1];
  p.stage = kFullPickHash;
}

// Each score moves toward +-kHistoryMax by a share of the distance left, so old merits fade and
// no score can overflow.
static void NudgeHistory(Move mv, int bonus) {
  SearchWorker& w = ThisWorker();
  int& h = w.historyScore[mv];
  h += bonus - h * (bonus < 0 ? -bonus : bonus) / kHistoryMax;
}

static int HistoryBonus(int depth) { return depth * depth < kHistoryBonusMax ? depth * depth : kHistoryBonusMax; }

void RecordFullGoodMove(Move mv, int depth) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  // Captures are ordered by what they take; history and killers are for quiet moves.
  if (pos.squares[MoveTo(mv)]) return;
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
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  for (int i = 0; i < p.moveCount; i++) {
    const Move m = p.moveList[i];
    const int victim = pos.squares[MoveTo(m)];
    int key;
    if (victim) {
      const bool good = SeeValue(victim) >= SeeValue(pos.squares[MoveFrom(m)]) || See(m) >= 0;
      key = (good ? kGoodCaptureKey : kBadCaptureKey) + CaptureGain(pos, m);
    } else if (m == p.killer1) {
      key = kKillerKey + 1;
    } else if (m == p.killer2) {
      key = kKillerKey;
    } else {
      key = w.historyScore[m];
    }
    p.moveKeys[i] = key;
  }
}

Move NextFullMove(FullMovePicker& p) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  switch (p.stage) {
    case kFullPickHash:
      // The table's move is checked against the board: a false match must never reach PlayMove.
      if (p.hashMove) {
        p.stage = kFullPickGenerate;
        if (IsPseudoLegal(pos, p.hashMove)) return p.hashMove;
      }
      [[fallthrough]];
    case kFullPickGenerate:
      p.stage = kFullPickList;
      p.moveCount = ListMoves(pos, p.moveList, 0);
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
