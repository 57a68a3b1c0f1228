#include "search/repetition.h"

#include "board/position.h"
#include "search/transposition.h"

int RepetitionFlags(int recurrences) {
  const uint32_t key = position.key.slotKey;
  bool ownChecks = true, oppChecks = true;
  bool own = false;  // the newest record is the opponent's move
  for (int i = position.recordCount - 1; i >= 0 && position.records[i].move; i--, own = !own) {
    const MoveRecord& rec = position.records[i];
    if (rec.captured) return 0;
    if (!own) {
      oppChecks = oppChecks && rec.inCheck;
    } else {
      ownChecks = ownChecks && rec.inCheck;
      if (rec.priorSlotKey == key && --recurrences == 0)
        return kRepFound | (ownChecks ? kRepOwnChecks : 0) | (oppChecks ? kRepOppChecks : 0);
    }
  }
  return 0;
}

// Slightly bad for the side to move at the root, whoever moves at this ply.
static int DrawScore() { return position.ply & 1 ? kDrawPenalty : -kDrawPenalty; }

int RepetitionScore(int flags) {
  int score = 0;
  if (flags & kRepOwnChecks) score = position.ply - kRepLossScore;
  if (flags & kRepOppChecks) score += kRepLossScore - position.ply;
  return score ? score : DrawScore();
}
