// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/repetition.h"

#include "board/game.h"
#include "board/position.h"
#include "search/transposition.h"
#include "search/worker.h"

// One record of the walk back: a capture ends it with 0; the opponent's moves and one's own
// keep their check flags; one's own moves count the recurrences of the key. -1: walk on.
static inline int WalkStep(const MoveRecord& rec, uint32_t key, bool own, int& recurrences, bool& ownChecks,
                           bool& oppChecks) {
  if (rec.captured) return 0;
  if (!own) {
    oppChecks = oppChecks && rec.inCheck;
  } else {
    ownChecks = ownChecks && rec.inCheck;
    if (rec.priorSlotKey == key && --recurrences == 0)
      return kRepFound | (ownChecks ? kRepOwnChecks : 0) | (oppChecks ? kRepOppChecks : 0);
  }
  return -1;
}

// The walk carried on below a trimmed stack, through the game's older records; own tells
// whose move the newest of them was.
static int DroppedRepetitionFlags(uint32_t key, int recurrences, bool ownChecks, bool oppChecks, bool own) {
  for (int i = game.droppedCount - 1; i >= 0; i--, own = !own) {
    const int flags = WalkStep(game.dropped[i], key, own, recurrences, ownChecks, oppChecks);
    if (flags >= 0) return flags;
  }
  return 0;
}

int RepetitionFlags(int recurrences) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const uint32_t key = pos.key.slotKey;
  bool ownChecks = true, oppChecks = true;
  bool own = false;  // the newest record is the opponent's move
  int i = pos.recordCount - 1;
  for (; i >= 0 && pos.records[i].move; i--, own = !own) {
    const int flags = WalkStep(pos.records[i], key, own, recurrences, ownChecks, oppChecks);
    if (flags >= 0) return flags;
  }
  // The bottom record of a trimmed stack stands for the newest of the game's older records.
  if (i == 0 && pos.records[0].captured == kDroppedMark)
    return DroppedRepetitionFlags(key, recurrences, ownChecks, oppChecks, own);
  return 0;
}

// Slightly bad for the side to move at the root, whoever moves at this ply.
static int DrawScore(const BoardState& pos) { return pos.ply & 1 ? kDrawPenalty : -kDrawPenalty; }

int RepetitionScore(int flags) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int score = 0;
  if (flags & kRepOwnChecks) score = pos.ply - kRepLossScore;
  if (flags & kRepOppChecks) score += kRepLossScore - pos.ply;
  return score ? score : DrawScore(pos);
}
