// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/classic/picker.h"

#include "board/position.h"
#include "rules/legality.h"
#include "search/worker.h"

// History scores never fall below 0, and most moves have none: those keep their order behind
// the scored ones, which alone need sorting. The result is the stable sort's.
void SortByHistory(int* moves, int count) {
  SearchWorker& w = ThisWorker();
  int keys[kMaxMoves], unscored[kMaxMoves];
  int scored = 0, rest = 0;
  for (int i = 0; i < count; i++) {
    int k = w.historyScore[moves[i]];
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

void StartMovePicker(MovePicker& p, Move hashMove) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  p.hashMove = hashMove;
  p.killer1 = w.killerMoves[pos.ply][0];
  p.killer2 = w.killerMoves[pos.ply][1];
  p.stage = kPickHash;
}

void RecordGoodMove(Move mv, int depth) {
  SearchWorker& w = ThisWorker();
  w.historyScore[mv] += depth * depth;
  PushKiller(mv);
}

Move NextMove(MovePicker& p) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  switch (p.stage) {
    case kPickHash:
      // The table's move is checked against the board: a false match must never reach PlayMove.
      if (p.hashMove) {
        p.stage = kPickKiller1;
        if (IsPseudoLegal(pos, p.hashMove)) return p.hashMove;
      }
      [[fallthrough]];
    case kPickKiller1:
      if (p.killer1 && p.killer1 != p.hashMove) {
        p.stage = kPickKiller2;
        if (IsPseudoLegal(pos, p.killer1)) return p.killer1;
      }
      [[fallthrough]];
    case kPickKiller2:
      if (p.killer2 && p.killer2 != p.hashMove) {
        p.stage = kPickGenerate;
        if (IsPseudoLegal(pos, p.killer2)) return p.killer2;
      }
      [[fallthrough]];
    case kPickGenerate:
      p.stage = kPickRest;
      p.moveCount = ListMoves(pos, p.moveList, 0);
      SortByHistory(p.moveList, p.moveCount);
      p.nextIndex = 0;
      [[fallthrough]];
    case kPickRest:
      while (p.nextIndex < p.moveCount) {
        Move m = p.moveList[p.nextIndex++];
        if (m != p.hashMove && m != p.killer1 && m != p.killer2) return m;
      }
      return 0;
    default:
      return 0;
  }
}
