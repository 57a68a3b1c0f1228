// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/picker.h"

#include "board/position.h"
#include "rules/legality.h"
#include "search/full/history.h"
#include "search/full/see.h"
#include "search/ordering.h"
#include "search/worker.h"

void StartFullPicker(FullMovePicker& p, Move hashMove) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  p.hashMove = hashMove;
  p.killer1 = w.killerMoves[pos.ply][0];
  p.killer2 = w.killerMoves[pos.ply][1];
  const int prev = PlyAt(w.fullHistory, pos.ply - 1).pieceTo;
  p.counterMove = prev >= 0 ? w.fullHistory.counterMoves[prev] : 0;
  p.stage = kFullPickHash;
}

// A capture's key: the victim's exchange value weighs most, the capture history decides among
// equal victims and may lift a capture past a slightly bigger one.
constexpr int kVictimWeight = 32;
constexpr int kCaptureHistoryDivisor = 8;

// Generates the moves, captures first (each part in generation order), and keys the captures.
static void GenerateAndKeyCaptures(FullMovePicker& p, BoardState& pos) {
  int all[kMaxMoves];
  const int count = ListMoves(pos, all, 0);
  int quiets[kMaxMoves];
  int c = 0, q = 0;
  for (int i = 0; i < count; i++) {
    if (pos.squares[MoveTo(all[i])])
      p.moveList[c++] = all[i];
    else
      quiets[q++] = all[i];
  }
  for (int i = 0; i < q; i++) p.moveList[c + i] = quiets[i];
  p.captureEnd = c;
  p.moveCount = c + q;
  for (int i = 0; i < c; i++) {
    const Move m = p.moveList[i];
    p.moveKeys[i] = kVictimWeight * SeeValue(pos.squares[MoveTo(m)]) + CaptureScore(m) / kCaptureHistoryDivisor;
  }
  p.nextIndex = 0;
  p.badCount = 0;
}

// Brings the best key of moveList[nextIndex .. end - 1] to nextIndex and returns it, advancing.
static Move PickBest(FullMovePicker& p, int end) {
  int at = p.nextIndex;
  for (int i = at + 1; i < end; i++)
    if (p.moveKeys[i] > p.moveKeys[at]) at = i;
  const Move m = p.moveList[at];
  const int k = p.moveKeys[at];
  p.moveList[at] = p.moveList[p.nextIndex];
  p.moveKeys[at] = p.moveKeys[p.nextIndex];
  p.moveList[p.nextIndex] = m;
  p.moveKeys[p.nextIndex] = k;
  p.nextIndex++;
  return m;
}

// A killer or counter move from another position of the ply: served when it is quiet here, and
// a move of this board.
static bool UsableQuiet(const BoardState& pos, const FullMovePicker& p, Move m) {
  return m && m != p.hashMove && pos.squares[MoveTo(m)] == 0 && IsPseudoLegal(pos, m);
}

static bool IsSpecialQuiet(const FullMovePicker& p, Move m) {
  return m == p.hashMove || m == p.killer1 || m == p.killer2 || m == p.counterMove;
}

Move NextFullMove(FullMovePicker& p) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  switch (p.stage) {
    case kFullPickHash:
      p.stage = kFullPickCaptureInit;
      // The table's move is checked against the board: a false match must never reach PlayMove.
      if (p.hashMove) {
        if (IsPseudoLegal(pos, p.hashMove)) return p.hashMove;
        p.hashMove = 0;
      }
      [[fallthrough]];
    case kFullPickCaptureInit:
      GenerateAndKeyCaptures(p, pos);
      p.stage = kFullPickGoodCapture;
      [[fallthrough]];
    case kFullPickGoodCapture:
      while (p.nextIndex < p.captureEnd) {
        const Move m = PickBest(p, p.captureEnd);
        if (m == p.hashMove) continue;
        // A capture of a piece worth no more than the capturer needs the exchange worked out.
        const int victim = pos.squares[MoveTo(m)];
        if (SeeValue(victim) >= SeeValue(pos.squares[MoveFrom(m)]) || See(m) >= 0) return m;
        p.moveList[p.badCount++] = m;
      }
      p.stage = kFullPickKiller1;
      [[fallthrough]];
    case kFullPickKiller1:
      p.stage = kFullPickKiller2;
      if (UsableQuiet(pos, p, p.killer1)) return p.killer1;
      [[fallthrough]];
    case kFullPickKiller2:
      p.stage = kFullPickCounter;
      if (p.killer2 != p.killer1 && UsableQuiet(pos, p, p.killer2)) return p.killer2;
      [[fallthrough]];
    case kFullPickCounter:
      p.stage = kFullPickQuietInit;
      if (p.counterMove != p.killer1 && p.counterMove != p.killer2 && UsableQuiet(pos, p, p.counterMove))
        return p.counterMove;
      [[fallthrough]];
    case kFullPickQuietInit:
      for (int i = p.captureEnd; i < p.moveCount; i++) p.moveKeys[i] = QuietScore(p.moveList[i]);
      SortByKeys(p.moveList + p.captureEnd, p.moveKeys + p.captureEnd, p.moveCount - p.captureEnd);
      p.nextIndex = p.captureEnd;
      p.stage = kFullPickQuiet;
      [[fallthrough]];
    case kFullPickQuiet:
      while (p.nextIndex < p.moveCount) {
        const Move m = p.moveList[p.nextIndex++];
        if (!IsSpecialQuiet(p, m)) return m;
      }
      p.nextIndex = 0;
      p.stage = kFullPickBadCapture;
      [[fallthrough]];
    case kFullPickBadCapture:
      if (p.nextIndex < p.badCount) return p.moveList[p.nextIndex++];
      p.stage = kFullPickDone;
      return 0;
    default:
      return 0;
  }
}
