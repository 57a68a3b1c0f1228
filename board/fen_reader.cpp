// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/fen_reader.h"

#include <cstring>

// Turns FEN text into a position in two stages. ReadFenBoard fills the shared boardGrid and
// returns the side to move; SetupFenPosition builds the position from that grid only if the read
// succeeded. Each read overwrites the grid.
BoardGrid boardGrid;

static int PieceKindOfLetter(int c) {
  switch (c) {
    case 'K': return kKing;
    case 'A': return kAdvisor;
    case 'E':
    case 'B': return kElephant;
    case 'H':
    case 'N': return kHorse;
    case 'R': return kRook;
    case 'C': return kCannon;
    case 'P': return kPawn;
    default: return -1;
  }
}

void GiveBlackTheMove(BoardState& pos) {
  pos.side = kBlack;
  // The key includes SideToMoveKey only while black is to move; a second call would XOR it out
  // again.
  XorKey(pos.key, SideToMoveKey);
}

int SetupFenPosition(BoardState& pos, const char* text) {
  int result = ReadFenBoard(text);
  if (result < 0) return result;
  SetupPosition(pos, boardGrid);
  if (result == 2) GiveBlackTheMove(pos);
  return result;
}

int ReadFenBoard(const char* text) {
  // Digits only advance f, so empty squares rely on this clearing.
  memset(boardGrid, 0, sizeof boardGrid);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (int row = 0; row < 10; row++) {
    int f = 0;
    do {
      int c = *p;
      if (c >= '1' && c <= '9') {
        f += c - '0';
      } else {
        // The terminating zero is no piece either, so the reader never runs past the text.
        bool lower = c > 0x60;
        // 'h' (104) becomes 'H' (72) and is stored as 8 + 3 + 8 = 19.
        int kind = PieceKindOfLetter(lower ? c - 32 : c);
        if (kind < 0) return kFenBadPiece;
        // The loop runs only while f <= 8, so the write stays inside its rank.
        boardGrid[row * 9 + f] = uint8_t(8 + kind + (lower ? 8 : 0));
        f++;
      }
      p++;
    } while (f <= 8);
    // A digit can overshoot: '3' after eight files gives 11.
    if (f > 9) return kFenBadRowEnd;
    int c = *p++;
    if (row < 9 && c != '/') return kFenNoSlash;
    if (row == 9 && c != ' ' && c != '\t') return kFenBadRowEnd;
  }
  int result = 1;
  // The last 'w' or 'b' on the line wins.
  for (; *p && *p != '\n'; p++) {
    if (*p == 'w')
      result = 1;
    else if (*p == 'b')
      result = 2;
    else if (!((*p >= '0' && *p <= '9') || *p == ' ' || *p == '\t' || *p == '-'))
      return kFenBadSide;
  }
  return result;
}
