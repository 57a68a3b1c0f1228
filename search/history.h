// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tables of the full style's move statistics beyond the shared history and killers:
// continuation histories (how well a quiet move did after a given move one and two plies before
// it), a capture history (how well a capture did, by mover, square and victim), the counter
// moves (the quiet move that last refuted a given move) and the path's per-ply record they are
// read through. Each search worker has its own (search/worker.h), cleared before each search;
// search/full/history.h reads and updates them.
#include <cstdint>
#include <cstring>

#include "board/move.h"
#include "board/position.h"
#include "search/transposition.h"

// A piece and the square it lands on, packed: (piece - 8) * 90 plus the square's place in the
// 9x10 board. Red's codes take rows 0..6 of the tables, black's 8..14 (row 7 is never used).
constexpr int kPieceToCount = 15 * 90;
inline int PieceTo(int piece, Square to) { return (piece - 8) * 90 + (SquareRow(to) - 3) * 9 + SquareFile(to) - 3; }

// One row of a continuation history: the score of each piece-to after one given piece-to.
typedef int16_t PieceToHistory[kPieceToCount];

// What the search knows of the move made from each ply of its path. A node sets its parent's
// entry as it starts (the move that led to it, found on the board), so the root's moves are
// covered without the root's loop doing anything.
struct FullPly {
  // The continuation row of the move made from this ply, or null after a null move (and
  // before the root).
  PieceToHistory* contHist;
  // The move's piece-to, or -1.
  int pieceTo;
  // The static score of the node at this ply, kNoScore when it was in check (or not searched).
  int staticScore;
  // The move a search of this ply's node leaves out (0: none): the table's move, while the
  // node checks whether it is the only good one.
  Move excluded;
};

// Entries before the root, so that ply - 2 is always an entry.
constexpr int kFullPlyOffset = 2;

struct FullHistory {
  PieceToHistory continuation[kPieceToCount];
  int16_t capture[kPieceToCount][7];
  uint16_t counterMoves[kPieceToCount];
  FullPly plies[kMaxPly + kFullPlyOffset + 1];
};

// Every statistic moves toward +-kHistoryMax by a share of the distance left, so old merits
// fade and none can overflow its 16 bits.
constexpr int kHistoryMax = 16384;
// The bonus (and malus) of a move that was best, or passed over, at a node of depth plies.
constexpr int kHistoryBonusPerPly = 160;
constexpr int kHistoryBonusBase = 120;
constexpr int kHistoryBonusMax = 1600;

// Clears the tables and the path of the worker's statistics.
inline void ClearFullHistory(FullHistory& h) {
  memset(h.continuation, 0, sizeof h.continuation);
  memset(h.capture, 0, sizeof h.capture);
  memset(h.counterMoves, 0, sizeof h.counterMoves);
  for (FullPly& p : h.plies) p = FullPly{nullptr, -1, kNoScore, 0};
}
// The path entry of ply (which may be -1 or -2: no move there).
inline FullPly& PlyAt(FullHistory& h, int ply) { return h.plies[ply + kFullPlyOffset]; }
