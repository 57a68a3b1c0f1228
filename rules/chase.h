// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Perpetual check and perpetual chase, judged on the moves of a repetition by the Asian Xiangqi
// Federation's rules as XBoard 4.9.1 applies them (the README's Rules section lists where they
// part). It runs only once a repetition is found, so it replays the stretch on a scratch copy of
// the position rather than keeping anything move by move.
#include "board/move.h"
#include "board/position.h"

// The most enemy pieces one move is found to chase: every piece of a full set but the king (a
// set-up board with more has the rest left out).
constexpr int kMaxChased = 15;

// The squares, on the board after the move, of the enemy pieces that mv (legal for the side to
// move on pos) newly chases: after it, the mover could take the piece legally next move, with a
// piece other than its king or a pawn, and no piece of the mover attacked it before the move
// (a piece that moves away and goes on attacking it chases it no more than before). The piece is not the king (that is check)
// nor a pawn on its own side of the river; it is unprotected (the opponent could not legally
// retake on its square) or worth more than the attacker (a rook taken by a horse or a cannon;
// an advisor or elephant taking a horse, cannon or rook); and it is no offer of exchange (a
// piece of the attacker's kind that could take the attacker back). pos is as it was on return.
int MoveChases(BoardState& pos, Move mv, Square* chased);

// What each side (kRed, kBlack) did through a stretch of moves that repeats a position.
struct CycleConduct {
  bool checks[2];  // every move of the side gave check
  bool chases[2];  // one enemy piece (followed as it moves) was chased by every move of the side
  Square chased[2];  // that piece's square at the end of the stretch, 0 when none
};

// The conduct of each side through the last `plies` moves of pos, a stretch that ends on the
// position it began with and holds no capture. Chases are looked for only when neither side
// checked throughout (the tie rules need them only then; otherwise both are false). False, with
// conduct left alone, when the stack does not hold the whole stretch (a setup, a null move or
// the bottom of a trimmed stack lies within it).
bool JudgeCycle(const BoardState& pos, int plies, CycleConduct& conduct);

// The side that the tie rules make lose a repetition, or -1 for a draw: a side that checked
// throughout while the other did not loses (also when the other chased throughout); when
// neither checked throughout, a side that chased throughout while the other did not loses; when
// both checked or both chased, or neither did either, the repetition is a draw.
int RepetitionLoser(const CycleConduct& conduct);

// The plies back from the global position to the recurrences-th earlier occurrence of it with
// the same side to move and no capture since (threefold repetition: 2), or 0 when there is none.
// Walks the stack and, below a stack trimmed by TrimGameRecords, the game's older records.
int GameRepetitionPlies(int recurrences);
// The same from pos, the global position or a search thread's copy of it.
int RepetitionPlies(const BoardState& pos, int recurrences);
