// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/chase.h"

#include "board/game.h"
#include "board/piece.h"
#include "rules/legality.h"
#include "rules/movegen.h"

// Worth of a kind for "a piece worth more than its attacker": horse and cannon count alike, as
// the rule books rank them; the king never stands chased (that is check).
static const int kChaseWorth[7] = {0, 2, 2, 4, 9, 4, 1};

static bool Holds(const int* list, int n, int value) {
  for (int i = 0; i < n; i++)
    if (list[i] == value) return true;
  return false;
}

// True when the side to move can legally take whatever stands on sq.
static bool CanTakeOn(BoardState& pos, Square sq) {
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 1);
  for (int i = 0; i < n; i++) {
    if (MoveTo(moves[i]) != sq || !PlayMove(pos, moves[i])) continue;
    TakeBackMove(pos);
    return true;
  }
  return false;
}

int MoveChases(BoardState& pos, Move mv, Square* chased) {
  const int side = pos.side, own = SideMark(side), foe = FoeMark(side);
  // The pieces that stood attacked before, legally or not: one that a check kept the mover from
  // taking, or that another piece (or the moved one from its old square) attacked already, is
  // not newly chased.
  int before[kMaxMoves];
  const int attacks = ListMoves(pos, before, 1);
  for (int i = 0; i < attacks; i++) before[i] = MoveTo(before[i]);
  if (!PlayMove(pos, mv)) return 0;
  // The mover's threats: its captures with the opponent's turn passed over.
  PlayNullMove(pos);
  int moves[kMaxMoves], threats[kMaxMoves], threatCount = 0;
  const int n = ListMoves(pos, moves, 1);
  for (int i = 0; i < n; i++) {
    const Square from = MoveFrom(moves[i]), to = MoveTo(moves[i]);
    const int attacker = pos.squares[from] - own, victim = pos.squares[to] - foe;
    if (attacker == kKing || attacker == kPawn || victim == kKing) continue;
    if (victim == kPawn && OnOwnHalf(to, 1 - side)) continue;
    if (Holds(before, attacks, to)) continue;
    if (!PlayMove(pos, moves[i])) continue;
    const bool guarded = CanTakeOn(pos, to);
    TakeBackMove(pos);
    if (guarded && kChaseWorth[victim] <= kChaseWorth[attacker]) continue;
    threats[threatCount++] = moves[i];
  }
  TakeBackNullMove(pos);
  // Now the opponent is to move: a piece of the attacker's kind that can take the attacker back
  // is offered in exchange, not chased.
  int count = 0;
  for (int i = 0; i < threatCount && count < kMaxChased; i++) {
    const Square from = MoveFrom(threats[i]), to = MoveTo(threats[i]);
    bool fresh = true;
    for (int j = 0; j < count; j++) fresh = fresh && chased[j] != to;
    if (!fresh) continue;
    if (pos.squares[from] - own == pos.squares[to] - foe) {
      const Move back = ComposeMove(to, from);
      if (IsPseudoLegal(pos, back) && PlayMove(pos, back)) {
        TakeBackMove(pos);
        continue;
      }
    }
    chased[count++] = to;
  }
  TakeBackMove(pos);
  return count;
}

// The side that made records[i] of pos.
static int MoverOf(const BoardState& pos, int i) { return (pos.side + pos.recordCount - i) & 1; }

bool JudgeCycle(const BoardState& pos, int plies, CycleConduct& conduct) {
  const int first = pos.recordCount - plies;
  // MoveChases stacks four records above the stretch.
  if (plies < 2 || first < 1 || pos.recordCount + 4 > kRecordStackSize) return false;
  for (int i = first; i < pos.recordCount; i++)
    if (!pos.records[i].move || pos.records[i].captured) return false;
  CycleConduct c{{true, true}, {false, false}, {0, 0}};
  for (int i = first; i < pos.recordCount; i++) c.checks[MoverOf(pos, i)] &= pos.records[i].inCheck != 0;
  if (!c.checks[kRed] && !c.checks[kBlack]) {
    // A copy to replay the stretch on, so that the caller's position (the search's) stays
    // untouched: on the stack, since every search thread may judge a cycle at once.
    BoardState scratch = pos;
    for (int i = 0; i < plies; i++) TakeBackMove(scratch);
    // The pieces each side has chased with every move so far, by their squares now; -1 before
    // the side's first move.
    Square prey[2][kMaxChased];
    int preyCount[2] = {-1, -1};
    for (int i = first; i < pos.recordCount && (preyCount[0] || preyCount[1]); i++) {
      const int s = scratch.side;
      const Move mv = pos.records[i].move;
      if (preyCount[s]) {
        Square now[kMaxChased];
        const int n = MoveChases(scratch, mv, now);
        if (preyCount[s] < 0) {
          for (int j = 0; j < n; j++) prey[s][j] = now[j];
          preyCount[s] = n;
        } else {
          int kept = 0;
          for (int j = 0; j < preyCount[s]; j++) {
            bool still = false;
            for (int k = 0; k < n; k++) still = still || now[k] == prey[s][j];
            if (still) prey[s][kept++] = prey[s][j];
          }
          preyCount[s] = kept;
        }
      }
      PlayMove(scratch, mv);
      // The piece that moved may be one the other side chases: follow it.
      for (int j = 0; j < preyCount[1 - s]; j++)
        if (prey[1 - s][j] == MoveFrom(mv)) prey[1 - s][j] = MoveTo(mv);
    }
    for (int s = 0; s < 2; s++) {
      c.chases[s] = preyCount[s] > 0;
      c.chased[s] = c.chases[s] ? prey[s][0] : 0;
    }
  }
  conduct = c;
  return true;
}

int RepetitionLoser(const CycleConduct& c) {
  if (c.checks[kRed] != c.checks[kBlack]) return c.checks[kRed] ? kRed : kBlack;
  if (c.checks[kRed]) return -1;
  if (c.chases[kRed] != c.chases[kBlack]) return c.chases[kRed] ? kRed : kBlack;
  return -1;
}

// One record of the walk back: -1 to walk on, 0 at a capture, else the plies back once the
// recurrences are used up. own: the record is a move of the side to move now.
static int StepBack(const MoveRecord& rec, uint32_t key, bool own, int& plies, int& recurrences) {
  if (rec.captured) return 0;
  plies++;
  if (own && rec.priorSlotKey == key && --recurrences == 0) return plies;
  return -1;
}

int GameRepetitionPlies(int recurrences) { return RepetitionPlies(position, recurrences); }

int RepetitionPlies(const BoardState& pos, int recurrences) {
  const uint32_t key = pos.key.slotKey;
  int plies = 0;
  bool own = false;  // the newest record is the opponent's move
  int i = pos.recordCount - 1;
  for (; i >= 0 && pos.records[i].move; i--, own = !own) {
    const int found = StepBack(pos.records[i], key, own, plies, recurrences);
    if (found >= 0) return found;
  }
  // The bottom record of a trimmed stack stands for the newest of the game's older records.
  if (i != 0 || pos.records[0].captured != kDroppedMark) return 0;
  for (int j = game.droppedCount - 1; j >= 0; j--, own = !own) {
    const int found = StepBack(game.dropped[j], key, own, plies, recurrences);
    if (found >= 0) return found;
  }
  return 0;
}
