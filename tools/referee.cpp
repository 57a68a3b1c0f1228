// referee: judges a game by the engine's own rules, one command per line on standard input,
// one answer line per command, for a match tool that relays moves between two engines.
//
//   new            start position                               -> "ok"
//   fen FEN        a set-up position, read as "setboard" reads it -> "ok" or "error: bad FEN(N)"
//   move MOVE      plays the move if legal                       -> "illegal", or "ok" and the
//                  state after it: "*" (the game goes on), or a result and its reason:
//                  "1-0 checkmate", "0-1 no legal move", "1/2-1/2 repetition",
//                  "1-0 perpetual check by black" (who checked every move of the cycle loses)
//   legal          the legal moves, in generation order          -> "legal N m1 m2 ..."
//   board          the position as FEN, red upper case           -> "fen ..."
//   quit
//
// A side with no legal move loses, in check or not. The third occurrence of a position ends the
// game: a side whose every move since the first occurrence gave check loses; otherwise, and when
// both sides did, it is a draw. 1-0 is a red win.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/game.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/position.h"
#include "protocol/fen_reader.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/repetition.h"

static int LegalMoves(int* legal) {
  int moves[kMaxMoves];
  const int n = ListMoves(position, moves, 0);
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(position, moves[i])) continue;
    TakeBackMove(position);
    legal[count++] = moves[i];
  }
  return count;
}

// The result string of the position just reached, "*" while the game goes on.
static const char* GameState() {
  const bool redToMove = position.side == kRed;
  int legal[kMaxMoves];
  if (LegalMoves(legal) == 0) {
    if (KingUnderAttack(position)) return redToMove ? "0-1 checkmate" : "1-0 checkmate";
    return redToMove ? "0-1 no legal move" : "1-0 no legal move";
  }
  const int flags = RepetitionFlags(2);
  if (!flags) return "*";
  const bool moverChecked = flags & kRepOppChecks, otherChecked = flags & kRepOwnChecks;
  if (moverChecked == otherChecked) return "1/2-1/2 repetition";
  // The side to move did not check throughout, the side that just moved did, or the reverse.
  const bool redLoses = moverChecked ? !redToMove : redToMove;
  return redLoses ? "0-1 perpetual check by red" : "1-0 perpetual check by black";
}

static void BoardFen() {
  static const char kLetters[] = "KABNRCP";
  std::string fen;
  for (int row = 3; row <= 12; row++) {
    int empty = 0;
    for (int file = 3; file <= 11; file++) {
      const int piece = position.squares[SquareAt(row, file)];
      if (!piece) {
        empty++;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      const char c = kLetters[piece & 7];
      fen += IsRedPiece(piece) ? c : char(c - 'A' + 'a');
    }
    if (empty) fen += char('0' + empty);
    if (row < 12) fen += '/';
  }
  printf("fen %s %c\n", fen.c_str(), position.side == kRed ? 'w' : 'b');
}

int main() {
  BuildKeyTables();
  SetupPosition(position, nullptr);
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = 0;
    if (!strcmp(line, "quit")) break;
    if (!strcmp(line, "new")) {
      SetupPosition(position, nullptr);
      printf("ok\n");
    } else if (!strncmp(line, "fen ", 4)) {
      const int result = SetupFenPosition(position, line + 4);
      if (result < 0)
        printf("error: bad FEN(%d)\n", result);
      else
        printf("ok\n");
    } else if (!strncmp(line, "move ", 5)) {
      const char* text = line + 5;
      const Move mv = TextToMove(text);
      // A move must be exactly four characters naming board squares, as an engine writes it.
      if (strlen(text) != 4 || !IsMoveText(text) || GameIsFull() || !IsPseudoLegal(position, mv)) {
        printf("illegal\n");
      } else {
        TrimGameRecords();
        if (PlayMove(position, mv))
          printf("ok %s\n", GameState());
        else
          printf("illegal\n");
      }
    } else if (!strcmp(line, "legal")) {
      int legal[kMaxMoves];
      const int n = LegalMoves(legal);
      printf("legal %d", n);
      for (int i = 0; i < n; i++) printf(" %s", MoveToText(legal[i]));
      printf("\n");
    } else if (!strcmp(line, "board")) {
      BoardFen();
    } else {
      printf("error: unknown command: %s\n", line);
    }
    fflush(stdout);
  }
  return 0;
}
