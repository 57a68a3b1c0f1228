// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terms of the full style's evaluation. Each term is a count, red's minus black's, and is
// worth its weight in two flavours, the middle game's and the end game's; the position's phase
// (the rooks, horses and cannons left) blends the two. Each piece adds, the same way, the entry
// of its square in its kind's square table. Under all this lie the piece-square sums, which
// keep the scale: weights are in the same unit as kPieceSquareValue, so a pawn across the river
// is about 20 and a rook about 200.
//
// The score is linear in the weights for a given position, which is what the tuner
// (tools/tune.cpp) relies on: it reads the counts and the squares with TraceEvaluation and fits
// the weights.
#include <cstdint>

#include "board/position.h"

enum : int {
  kTermAdvisor,          // advisors on the board
  kTermElephant,         // elephants on the board
  kTermHorse,            // horses: they gain as the board empties
  kTermRook,             // rooks
  kTermCannon,           // cannons: they lose screens as the board empties
  kTermPawnCrossed,      // pawns across the river
  kTermPawnCentral,      // of those, on files d..f short of the last rank
  kTermPawnPair,         // two crossed pawns side by side on one rank
  kTermPawnBottom,       // a pawn on the enemy's back rank, which can no longer advance
  kTermRookMobility,     // squares a rook reaches, captures included
  kTermRookOpenFile,     // a rook on a file without a pawn of its own
  kTermHorseMobility,    // squares a horse reaches, captures included
  kTermHorseLegBlocked,  // legs of a horse stood on, where the moves would land on the board
  kTermHorseTrapped,     // a horse with at most one move
  kTermHorseEdge,        // a horse on the a or i file
  kTermCannonMobility,   // empty squares a cannon reaches
  kTermCannonCapture,    // enemy pieces a cannon can take over a screen
  kTermHollowCannon,     // a cannon facing the enemy king with nothing between
  kTermBottomCannon,     // a cannon on the enemy's back rank
  kTermZoneRook,         // pieces near the enemy palace (its three ranks, files c..g)
  kTermZoneHorse,
  kTermZoneCannon,
  kTermZonePawn,
  kTermAdvisorMissing,   // advisors lost, times the enemy's rooks, horses and cannons
  kTermElephantMissing,  // elephants lost, times the same
  kTermKingRaised,       // the king off its back rank
  kTermAdvisorsLinked,   // two advisors guarding each other
  kTermElephantsLinked,  // two elephants guarding each other
  kTermRooksLinked,      // two rooks on one line with nothing between
  kEvalTermCount
};

// Square tables on top of the piece-square values, by kind: 90 squares in red's view, index 9 x
// (9 - rank) + file, so that rank 9 comes first as the board looks; black reads them turned
// half a turn.
constexpr int kSquareCount = 90;
inline int SquareIndex(Square sq, int side) {
  const Square red = side == 0 ? sq : RotateSquare(sq);
  return 9 * (SquareRow(red) - 3) + SquareFile(red) - 3;
}

// Phase: 4 for a rook, 2 for a horse or a cannon, both sides, at most kPhaseMax (the start).
// The middle-game weights count phase / kPhaseMax of the blend.
constexpr int kPhaseMax = 32;

// The counts of one position, red's minus black's, its phase and its piece-square difference
// (red's sum minus black's); and each piece's square-table entry, kind x kSquareCount + index,
// with its sign (1 red, -1 black).
struct EvalTrace {
  int term[kEvalTermCount];
  int phase;
  int pieceSquare;
  int squares;
  int16_t square[2 * kSquareCount];
  int8_t squareSign[2 * kSquareCount];
};

// Term names, for the tuner's output.
extern const char* const kEvalTermName[kEvalTermCount];

// Fills trace for pos. EvaluateFull is, for red to move, pieceSquare + (mg * phase + eg *
// (kPhaseMax - phase)) / kPhaseMax + kTempo, where mg and eg are the weighted sums of the terms
// and the square-table entries (kSquareWeight).
void TraceEvaluation(const BoardState& pos, EvalTrace& trace);
