// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/position_report.h"

#include <cstdio>

#include "protocol/uci_common.h"
#include "search/full/eval_terms.h"
#include "search/full/eval_weights.h"
#include "search/full/evaluate.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/nnue/net.h"

// A piece's letter as UCI GUIs write it, upper case red; '.' for an empty square.
static char PieceLetter(int piece) {
  static const char kLetters[] = "kabnrcp";
  if (!IsPieceCode(piece)) return '.';
  // The low three bits of a piece code pick the letter, so kLetters must keep the order of the
  // piece kinds. Subtracting 32 turns ASCII 'k' into 'K'.
  const char letter = kLetters[piece & 7];
  return IsRedPiece(piece) ? char(letter - 32) : letter;
}

// The 10 by 9 board sits inside a 16-wide array behind a margin of three: row 0, file 0 is index
// 51, and row 9, file 8 is 203.
static int PieceAt(const BoardState& pos, int row, int file) { return pos.squares[(row + 3) * 16 + file + 3]; }

void WriteFen(const BoardState& pos, char* buf, int size) {
  // Ten ranks of at most 9 characters, 9 slashes and the terminator need 100 bytes.
  char text[128];
  int n = 0;
  for (int row = 0; row < 10; row++) {
    int empty = 0;
    for (int file = 0; file < 9; file++) {
      const int piece = PieceAt(pos, row, file);
      if (!IsPieceCode(piece)) {
        empty++;
        continue;
      }
      // A run of empty squares is written before the piece that ends it, so rooks on both edge
      // files give "r7r".
      if (empty) text[n++] = char('0' + empty);
      empty = 0;
      text[n++] = PieceLetter(piece);
    }
    if (empty) text[n++] = char('0' + empty);
    if (row < 9) text[n++] = '/';
  }
  text[n] = 0;
  snprintf(buf, size_t(size), "%s %c - - 0 1", text, pos.side == kRed ? 'w' : 'b');
}

void PrintBoard(const BoardState& pos) {
  printf("\n");
  for (int row = 0; row < 10; row++) {
    // Row 0 is the far rank: 9, or 10 when ranks count from 1.
    printf(" %2d ", 9 - row + uciRankBase);
    for (int file = 0; file < 9; file++) printf(" %c", PieceLetter(PieceAt(pos, row, file)));
    // The river runs between rows 4 and 5.
    printf(row == 4 ? "\n    ~~~~~~~~~~~~~~~~~~\n" : "\n");
  }
  printf("     a b c d e f g h i\n\n");
  char fen[128];
  WriteFen(pos, fen, sizeof fen);
  printf("Fen: %s\n", fen);
  printf("Side to move: %s\n", pos.side == kRed ? "red" : "black");
}

// Centipawns for the side to move of a score in search units for red.
static int ForMover(const BoardState& pos, int red) { return (pos.side == kRed ? red : -red) * kCentipawnsPerUnit; }

void PrintEvaluation() {
  const BoardState& pos = position;
  EvalTrace trace;
  TraceEvaluation(pos, trace);
  printf("\nHand-made terms (count red - black; centipawns for red: middle game, end game, blended at phase %d of %d):\n",
         trace.phase, kPhaseMax);
  int termsRed = 0;
  for (int t = 0; t < kEvalTermCount; t++) {
    if (!trace.term[t]) continue;
    const int mg = trace.term[t] * kEvalWeight[t][0], eg = trace.term[t] * kEvalWeight[t][1];
    // At full phase only mg counts, at phase 0 only eg. Each term is truncated on its own, so
    // termsRed can differ slightly from a sum blended once.
    const int blended = (mg * trace.phase + eg * (kPhaseMax - trace.phase)) / kPhaseMax;
    termsRed += blended;
    printf("  %-20s %4d  %6d %6d %6d\n", kEvalTermName[t], trace.term[t], mg * kCentipawnsPerUnit,
           eg * kCentipawnsPerUnit, blended * kCentipawnsPerUnit);
  }
  // The whole hand-made evaluation, as the search sees it without a net.
  const bool net = netLoaded;
  // EvaluateFull reads this global flag, so it is cleared for one call and put back at once; left
  // cleared, later evaluations would ignore the net.
  netLoaded = false;
  const int hand = EvaluateFull();
  netLoaded = net;
  const int pieceSquare = ForMover(pos, trace.pieceSquare), terms = ForMover(pos, termsRed);
  printf("\nFor the side to move (%s), in centipawns:\n", pos.side == kRed ? "red" : "black");
  printf("  piece-square sums    %6d  (the classic style's evaluation)\n", pieceSquare);
  printf("  terms above          %6d\n", terms);
  // This row is the remainder, so it also absorbs the rounding of the terms: 120 in all, less 80
  // and 25, shows 15.
  printf("  square tables, tempo %6d\n", hand * kCentipawnsPerUnit - pieceSquare - terms);
  printf("  hand-made evaluation %6d\n", hand * kCentipawnsPerUnit);
  if (net)
    printf("  net                  %6d  (the full style evaluates with it)\n", NetEvaluateFresh(pos) * kCentipawnsPerUnit);
  else
    printf("  net                  none loaded (the full style evaluates with the hand-made terms)\n");
  printf("\n");
}
