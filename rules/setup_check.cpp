// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/setup_check.h"

#include <cstdio>

#include "board/tables.h"

static const char* const kSideNames[2] = {"red", "black"};
static const char* const kKindNames[7] = {"king", "advisor", "elephant", "horse", "rook", "cannon", "pawn"};
static const char* const kKindPlurals[7] = {"kings", "advisors", "elephants", "horses", "rooks", "cannons", "pawns"};
static const int kMostOfKind[7] = {1, 2, 2, 2, 2, 2, 5};

// Whether a piece of the kind can stand on the square, seen from its own side: rank 0 is its
// back rank, file 0 file a. Both sides' geometry is the same turned half a turn.
static bool CanStand(int kind, int rank, int file) {
  switch (kind) {
    case kKing: return rank <= 2 && file >= 3 && file <= 5;
    case kAdvisor: return (rank == 1 && file == 4) || ((rank == 0 || rank == 2) && (file == 3 || file == 5));
    case kElephant:
      return ((rank == 0 || rank == 4) && (file == 2 || file == 6)) || (rank == 2 && file % 4 == 0);
    // Before the river a pawn only steps forward, so it is still on its start file there.
    case kPawn: return rank >= 5 || (rank >= 3 && file % 2 == 0);
    default: return true;
  }
}

const char* SetupFault(const BoardState& pos) {
  static char text[64];
  for (int s = 0; s < 2; s++) {
    for (int kind = 0; kind < 7; kind++) {
      const int piece = SideMark(s) + kind;
      const int count = pos.pieceCounts[piece - 8];
      if (kind == kKing && count == 0) {
        snprintf(text, sizeof text, "%s has no king", kSideNames[s]);
        return text;
      }
      if (count > kMostOfKind[kind]) {
        snprintf(text, sizeof text, "%s has %d %s", kSideNames[s], count, kKindPlurals[kind]);
        return text;
      }
      for (int i = 0; i < count; i++) {
        // Black's squares seen from its side: the board turned half a turn.
        const Square sq = s == kRed ? pos.pieceSquares[piece - 8][i] : RotateSquare(pos.pieceSquares[piece - 8][i]);
        if (!CanStand(kind, 12 - SquareRow(sq), SquareFile(sq) - 3)) {
          snprintf(text, sizeof text, "a %s %s stands where it never can", kSideNames[s], kKindNames[kind]);
          return text;
        }
      }
    }
  }
  const Square red = pos.kingSquare[kRed], black = pos.kingSquare[kBlack];
  if (OnOneFile(red, black)) {
    Square sq = black + 16;
    while (sq != red && !pos.squares[sq]) sq += 16;
    if (sq == red) return "the kings face each other";
  }
  // The side not to move, asked as if it were to move.
  static BoardState other;
  other = pos;
  other.side = 1 - pos.side;
  if (KingUnderAttack(other)) {
    snprintf(text, sizeof text, "%s is in check but not to move", kSideNames[1 - pos.side]);
    return text;
  }
  return nullptr;
}

const char* fenSetupFault;

int ReadPlayableFen(const char* text) {
  const int result = ReadFenBoard(text);
  if (result < 0) return result;
  static BoardState scratch;
  SetupPosition(scratch, boardGrid);
  if (result == 2) GiveBlackTheMove(scratch);
  fenSetupFault = SetupFault(scratch);
  return fenSetupFault ? kFenImpossible : result;
}
