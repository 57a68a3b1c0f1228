// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/rules.h"

#include "board/piece.h"
#include "board/position.h"
#include "board/square.h"
#include "rules/chase.h"
#include "rules/move_limit.h"
#include "rules/movegen.h"
#include "search/repetition.h"
#include "search/settings.h"
#include "search/transposition.h"
#include "search/worker.h"

// The move limit's count at each ply of the path being searched (SearchWorker::limitCount) is
// taken from its parent's, so that no node walks back through the game.

// The count after the last move, from the count before it.
static int CountAfterLastMove() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const int ply = pos.ply;
  // Right below the root, the game's own count; at the root itself too, for a search started
  // there by a caller of its own.
  if (ply <= 1) return GameCopyMoveLimitCount(pos);
  const MoveRecord& rec = pos.records[pos.recordCount - 1];
  // A null move counts nothing.
  if (!rec.move) return w.limitCount[ply - 1];
  const Square from = MoveFrom(rec.move), to = MoveTo(rec.move);
  // Pawns never step back, so a pawn that changed rows stepped forward.
  const bool resets = rec.captured || ((pos.squares[to] & 7) == kPawn && !OnOneRow(from, to));
  const bool wasInCheck = pos.records[pos.recordCount - 2].inCheck;
  return NextMoveLimitCount(w.limitCount[ply - 1], resets, rec.inCheck, wasInCheck);
}

// Whether the side to move has a legal move: a side left without one at the limit still loses.
static bool HasLegalMove() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  for (int i = 0; i < n; i++)
    if (PlayMove(pos, moves[i])) {
      TakeBackMove(pos);
      return true;
    }
  return false;
}

// Who loses the repetition found with flags (RepetitionFlags): checks decide when either side
// checked throughout; otherwise chases, where the stretch can be replayed.
static int RepetitionByRules(int flags) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (flags & (kRepOwnChecks | kRepOppChecks)) return RepetitionScore(flags);
  const int plies = RepetitionPlies(pos, 1);
  CycleConduct conduct;
  if (!plies || !JudgeCycle(pos, plies, conduct)) return RepetitionScore(flags);
  const int loser = RepetitionLoser(conduct);
  if (loser < 0) return RepetitionScore(kRepFound);
  return RepetitionScore(kRepFound | (loser == pos.side ? kRepOwnChecks : kRepOppChecks));
}

int FullRuleScore() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const int flags = RepetitionFlags(1);
  if (flags) return RepetitionByRules(flags);
  const int count = CountAfterLastMove();
  w.limitCount[pos.ply] = count;
  if (MoveLimitReached(count, searchRuleMoves))
    return HasLegalMove() ? RepetitionScore(kRepFound) : pos.ply - kMateScore;
  return kNoScore;
}
