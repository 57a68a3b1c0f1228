// SPDX-License-Identifier: GPL-3.0-or-later
// referee: judges a game by the rules of play, one command per line on standard input, one
// answer line per command, for a match tool that relays moves between two engines.
//
//   new            start position                               -> "ok"
//   fen FEN        a set-up position, read as "setboard" reads it -> "ok" or "error: bad FEN(N)"
//   move MOVE      plays the move if legal                       -> "illegal", or "ok" and the
//                  state after it: "*" (the game goes on), or a result and its reason:
//                  "1-0 checkmate", "0-1 no legal move", "1/2-1/2 repetition",
//                  "1-0 perpetual check by black", "0-1 perpetual chase by red",
//                  "1/2-1/2 move limit"
//   rules N        the move limit: N moves a side (0: none)      -> "ok"
//   legal          the legal moves, in generation order          -> "legal N m1 m2 ..."
//   board          the position as FEN, red upper case           -> "fen ..."
//   quit
//
// Started as "referee --rule-moves N" it sets the move limit at once (default 60).
//
// A side with no legal move loses, in check or not. The third occurrence of a position ends the
// game unless a side broke the rules of repetition through the stretch since the first one
// (rules/chase.h): a side that checked with every move while the other did not loses; failing
// that, a side that chased one piece with every move while the other did not. When the side to
// lose is the one to move, the game goes on, as XBoard lets it: it may still vary, and repeating
// again loses. Otherwise the repetition is a draw. After the moves of the limit without a capture
// or a pawn's advance, counted as XBoard counts them (rules/move_limit.h), the game is drawn.
// 1-0 is a red win.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/fen_reader.h"
#include "board/game.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/position.h"
#include "rules/chase.h"
#include "rules/legality.h"
#include "rules/move_limit.h"
#include "rules/movegen.h"

static int ruleMoves = kDefaultRuleMoves;

// A stretch longer than the stack holds is replayed on a board of its own, set up where the
// stretch begins; one longer than that board's stack is judged by its checks alone.
static bool JudgeLongCycle(int plies, CycleConduct& conduct) {
  static Move moves[kMaxGamePlies];
  static BoardState replay;
  int n = 0;
  for (int i = 0; i < game.droppedCount; i++) moves[n++] = game.dropped[i].move;
  for (int i = 1; i < position.recordCount; i++) moves[n++] = position.records[i].move;
  SetupPosition(replay, game.startGrid);
  if (game.startSide == kBlack) GiveBlackTheMove(replay);
  for (int i = 0; i < n - plies; i++) {
    TrimRecords(replay);
    PlayMove(replay, moves[i]);
  }
  if (plies > kRecordStackSize - 8) {
    conduct = CycleConduct{{true, true}, {false, false}, {0, 0}};
    for (int i = n - plies; i < n; i++) {
      const Side mover = replay.side;
      PlayMove(replay, moves[i]);
      conduct.checks[mover] &= KingUnderAttack(replay);
    }
    return true;
  }
  BoardGrid grid;
  for (int r = 0; r < 10; r++)
    for (int f = 0; f < 9; f++) grid[9 * r + f] = replay.squares[SquareAt(r + 3, f + 3)];
  const Side side = replay.side;
  SetupPosition(replay, grid);
  if (side == kBlack) GiveBlackTheMove(replay);
  for (int i = n - plies; i < n; i++) PlayMove(replay, moves[i]);
  return JudgeCycle(replay, plies, conduct);
}

// The result string of the position just reached, "*" while the game goes on.
static const char* GameState() {
  const bool redToMove = position.side == kRed;
  int legal[kMaxMoves];
  if (ListLegalMoves(position, legal) == 0) {
    if (KingUnderAttack(position)) return redToMove ? "0-1 checkmate" : "1-0 checkmate";
    return redToMove ? "0-1 no legal move" : "1-0 no legal move";
  }
  const int plies = GameRepetitionPlies(2);
  if (plies) {
    CycleConduct conduct;
    if (!JudgeCycle(position, plies, conduct)) JudgeLongCycle(plies, conduct);
    const int loser = RepetitionLoser(conduct);
    if (loser < 0) return "1/2-1/2 repetition";
    // The side to move may still vary; the side that just moved repeated and loses.
    if (loser != position.side) {
      if (conduct.checks[loser]) return loser == kRed ? "0-1 perpetual check by red" : "1-0 perpetual check by black";
      return loser == kRed ? "0-1 perpetual chase by red" : "1-0 perpetual chase by black";
    }
  }
  if (MoveLimitReached(MoveLimitCount(position), ruleMoves)) return "1/2-1/2 move limit";
  return "*";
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

// The move limit's moves a side: a number from 0 to 10000, else -1.
static int ReadRuleMoves(const char* text) {
  char* end;
  const long n = strtol(text, &end, 10);
  return end != text && !*end && n >= 0 && n <= 10000 ? int(n) : -1;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--rule-moves") && i + 1 < argc && ReadRuleMoves(argv[i + 1]) >= 0) {
      ruleMoves = ReadRuleMoves(argv[++i]);
    } else {
      fprintf(stderr, "usage: referee [--rule-moves N]   (N moves a side without a capture draw; 0: no limit)\n");
      return 2;
    }
  }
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
    } else if (!strncmp(line, "rules ", 6)) {
      const int n = ReadRuleMoves(line + 6);
      if (n < 0) {
        printf("error: bad move limit: %s\n", line + 6);
      } else {
        ruleMoves = n;
        printf("ok\n");
      }
    } else if (!strcmp(line, "legal")) {
      int legal[kMaxMoves];
      const int n = ListLegalMoves(position, legal);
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
