// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/history.h"

#include "search/ordering.h"
#include "search/transposition.h"
#include "search/worker.h"

// Scores moves from statistics kept in the calling thread's worker and adjusts those statistics
// after a search. NoteMoveMade must run once the move is on the board: it stores the moved piece
// with its destination and the continuation table they select, or -1 and null after a null move.
// QuietScore and the recording functions then read those entries one and two plies back, with the
// move being scored not yet played, since they look up its piece on the origin square.
void NoteMoveMade() {
  SearchWorker& w = ThisWorker();
  const BoardState& pos = *w.board;
  FullPly& p = PlyAt(w.fullHistory, pos.ply - 1);
  const Move m = pos.records[pos.recordCount - 1].move;
  if (m) {
    p.pieceTo = PieceTo(pos.squares[MoveTo(m)], MoveTo(m));
    p.contHist = &w.fullHistory.continuation[p.pieceTo];
  } else {
    p.pieceTo = -1;
    p.contHist = nullptr;
  }
}

int QuietScore(Move mv) {
  SearchWorker& w = ThisWorker();
  const BoardState& pos = *w.board;
  const int pt = PieceTo(pos.squares[MoveFrom(mv)], MoveTo(mv));
  int score = w.historyScore[mv];
  // The reply to the last move counts double; after a null move there is no table and the term
  // drops out.
  if (const PieceToHistory* c = PlyAt(w.fullHistory, pos.ply - 1).contHist) score += 2 * (*c)[pt];
  if (const PieceToHistory* c = PlyAt(w.fullHistory, pos.ply - 2).contHist) score += (*c)[pt];
  return score;
}

int CaptureScore(Move mv) {
  SearchWorker& w = ThisWorker();
  const BoardState& pos = *w.board;
  // The mask strips the colour, leaving the kind of the captured piece.
  return w.fullHistory.capture[PieceTo(pos.squares[MoveFrom(mv)], MoveTo(mv))][pos.squares[MoveTo(mv)] & 7];
}

static int HistoryBonus(int depth) {
  const int b = kHistoryBonusPerPly * depth - kHistoryBonusBase;
  return b < kHistoryBonusMax ? b : kHistoryBonusMax;
}

// The pull-back grows with h, so values level off towards kHistoryMax. At h = kHistoryMax / 2 a
// bonus b adds about b / 2, while -b takes off about 1.5 b.
static void Nudge(int16_t& h, int bonus) {
  h = int16_t(h + bonus - h * (bonus < 0 ? -bonus : bonus) / kHistoryMax);
}
static void Nudge(int& h, int bonus) { h += bonus - h * (bonus < 0 ? -bonus : bonus) / kHistoryMax; }

// A quiet move's history and continuation histories at the calling thread's ply.
static void NudgeQuiet(SearchWorker& w, const BoardState& pos, Move mv, int bonus) {
  Nudge(w.historyScore[mv], bonus);
  const int pt = PieceTo(pos.squares[MoveFrom(mv)], MoveTo(mv));
  if (PieceToHistory* c = PlyAt(w.fullHistory, pos.ply - 1).contHist) Nudge((*c)[pt], bonus);
  if (PieceToHistory* c = PlyAt(w.fullHistory, pos.ply - 2).contHist) Nudge((*c)[pt], bonus);
}

static void NudgeCapture(SearchWorker& w, const BoardState& pos, Move mv, int bonus) {
  Nudge(w.fullHistory.capture[PieceTo(pos.squares[MoveFrom(mv)], MoveTo(mv))][pos.squares[MoveTo(mv)] & 7], bonus);
}

void RecordFullBestMove(Move best, int depth, const Move* quiets, int quietCount, const Move* captures,
                        int captureCount) {
  SearchWorker& w = ThisWorker();
  const BoardState& pos = *w.board;
  const int bonus = HistoryBonus(depth);
  if (pos.squares[MoveTo(best)] == 0) {
    NudgeQuiet(w, pos, best, bonus);
    PushKiller(best);
    const int prev = PlyAt(w.fullHistory, pos.ply - 1).pieceTo;
    // A null move left -1 here, which would index before the table.
    if (prev >= 0) w.fullHistory.counterMoves[prev] = uint16_t(best);
    for (int i = 0; i < quietCount; i++)
      if (quiets[i] != best) NudgeQuiet(w, pos, quiets[i], -bonus);
  } else {
    NudgeCapture(w, pos, best, bonus);
  }
  // Runs whichever kind the best move was; a best capture is in this list too and must not lose
  // its credit.
  for (int i = 0; i < captureCount; i++)
    if (captures[i] != best) NudgeCapture(w, pos, captures[i], -bonus);
}

void RecordFullGoodMove(Move mv, int depth) {
  SearchWorker& w = ThisWorker();
  const BoardState& pos = *w.board;
  // Captures are ordered by what they take; history and killers are for quiet moves.
  if (pos.squares[MoveTo(mv)]) return;
  Nudge(w.historyScore[mv], HistoryBonus(depth));
  PushKiller(mv);
}

void SortFullByHistory(int* moves, int count) {
  SearchWorker& w = ThisWorker();
  // Room for kMaxMoves keys, so count must not exceed that.
  int keys[kMaxMoves];
  for (int i = 0; i < count; i++) keys[i] = w.historyScore[moves[i]];
  SortByKeys(moves, keys, count);
}
