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

// The move limit's count at each ply of the path being searched, each taken from its parent's
// so that no node walks back through the game.
static thread_local int limitCount[kMaxPly + 1];

// The count after the last move, from the count before it.
static int CountAfterLastMove() {
  const int ply = position.ply;
  // Right below the root, the game's own count; at the root itself too, for a search started
  // there by a caller of its own.
  if (ply <= 1) return MoveLimitCount(position);
  const MoveRecord& rec = position.records[position.recordCount - 1];
  // A null move counts nothing.
  if (!rec.move) return limitCount[ply - 1];
  const Square from = MoveFrom(rec.move), to = MoveTo(rec.move);
  // Pawns never step back, so a pawn that changed rows stepped forward.
  const bool resets = rec.captured || ((position.squares[to] & 7) == kPawn && !OnOneRow(from, to));
  const bool wasInCheck = position.records[position.recordCount - 2].inCheck;
  return NextMoveLimitCount(limitCount[ply - 1], resets, rec.inCheck, wasInCheck);
}

// Whether the side to move has a legal move: a side left without one at the limit still loses.
static bool HasLegalMove() {
  int moves[kMaxMoves];
  const int n = ListMoves(position, moves, 0);
  for (int i = 0; i < n; i++)
    if (PlayMove(position, moves[i])) {
      TakeBackMove(position);
      return true;
    }
  return false;
}

// Who loses the repetition found with flags (RepetitionFlags): checks decide when either side
// checked throughout; otherwise chases, where the stretch can be replayed.
static int RepetitionByRules(int flags) {
  if (flags & (kRepOwnChecks | kRepOppChecks)) return RepetitionScore(flags);
  const int plies = GameRepetitionPlies(1);
  CycleConduct conduct;
  if (!plies || !JudgeCycle(position, plies, conduct)) return RepetitionScore(flags);
  const int loser = RepetitionLoser(conduct);
  if (loser < 0) return RepetitionScore(kRepFound);
  return RepetitionScore(kRepFound | (loser == position.side ? kRepOwnChecks : kRepOppChecks));
}

int FullRuleScore() {
  const int flags = RepetitionFlags(1);
  if (flags) return RepetitionByRules(flags);
  const int count = CountAfterLastMove();
  limitCount[position.ply] = count;
  if (MoveLimitReached(count, searchRuleMoves))
    return HasLegalMove() ? RepetitionScore(kRepFound) : position.ply - kMateScore;
  return kNoScore;
}
