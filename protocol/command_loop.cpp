#include "protocol/command_loop.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "protocol/engine_state.h"
#include "protocol/input.h"
#include "search/root.h"

static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal number the way "%d" does (blanks, a sign, at least one digit), saturating at
// the int range instead of overflowing.
static bool ReadNumber(const char*& p, int& value) {
  while (IsBlank(*p)) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; p++)
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  value = int(v > INT_MAX ? INT_MAX : v < -INT_MAX ? -INT_MAX : v);
  return true;
}

// A small sscanf: %d reads a number, a blank in the pattern skips any blanks, every other
// character must match. Returns how many numbers were read before the first mismatch.
static int ScanLine(const char* line, const char* pattern, int* values) {
  int count = 0;
  const char* p = line;
  for (const char* f = pattern; *f; f++) {
    if (f[0] == '%' && f[1] == 'd') {
      if (!ReadNumber(p, values[count])) return count;
      count++;
      f++;
    } else if (*f == ' ') {
      while (IsBlank(*p)) p++;
    } else if (*p++ != *f) {
      return count;
    }
  }
  return count;
}

static void MissingNumber(const char* word) { printf("Error (missing number): %s\n", word); }

static void SetBoard(const char* line) {
  // The FEN text starts after "setboard" and the one character that separates it; a bare
  // "setboard" hands the reader an empty text.
  const char* fen = strlen(line) > 9 ? line + 9 : "";
  int result = SetUpGame(fen);
  if (result < 0) printf("error: bad FEN(%d)\n", result);
}

static void SetLevel(const char* line) {
  int v[4] = {0, 0, 0, 0};
  int moves, minutes, seconds = 0, increment;
  if (ScanLine(line, "level %d %d %d", v) == 3) {
    moves = v[0], minutes = v[1], increment = v[2];
  } else if (ScanLine(line, "level %d %d:%d %d", v) == 4) {
    moves = v[0], minutes = v[1], seconds = v[2], increment = v[3];
  } else {
    MissingNumber("level");
    return;
  }
  SetTimeControl(moves, int64_t(minutes) * 60000 + int64_t(seconds) * 1000, int64_t(increment) * 1000);
}

static void TakeBack(int count, const char* word) {
  if (!TakeBackMoves(count)) printf("Error (no move to take back): %s\n", word);
}

// Echoes the move's value and makes it.
static void OpponentMove(const char* text) {
  Move mv = TextToMove(text);
  printf("you entered %x\n", mv);
  if (!ApplyOpponentMove(mv)) printf("Illegal move:%s\n", text);
}

bool ExecuteLine(char* line) {
  const char* p = line;
  while (IsBlank(*p)) p++;
  if (!*p) return true;
  char word[256];
  int n = 0;
  while (p[n] && !IsBlank(p[n]) && n < 255) {
    word[n] = p[n];
    n++;
  }
  word[n] = 0;

  int v[1] = {0};
  if (!strcmp(word, "xboard")) {
  } else if (!strcmp(word, "protover")) {
    printf("feature setboard=1 myname=\"Quorvex 0.6\"\n");
    printf("feature ping=1 variants=\"xiangqi\" done=1\n");
  } else if (!strcmp(word, "new")) {
    NewGame();
  } else if (!strcmp(word, "quit")) {
    return false;
  } else if (!strcmp(word, "force")) {
    EnterForceMode();
  } else if (!strcmp(word, "ping")) {
    if (ScanLine(line, "ping %d", v) == 1)
      printf("pong %d\n", v[0]);
    else
      MissingNumber(word);
  } else if (!strcmp(word, "white")) {
    SetColours(kRedColour, kBlackColour);
  } else if (!strcmp(word, "black")) {
    SetColours(kBlackColour, kRedColour);
  } else if (!strcmp(word, "random")) {
  } else if (!strcmp(word, "st")) {
    if (ScanLine(line, "st %d", v) == 1)
      SetTimeControl(1, int64_t(v[0]) * 1000, 0);
    else
      MissingNumber(word);
  } else if (!strcmp(word, "sd")) {
    if (ScanLine(line, "sd %d", v) != 1) MissingNumber(word);
  } else if (!strcmp(word, "level")) {
    SetLevel(line);
  } else if (!strcmp(word, "time")) {
    if (ScanLine(line, "time %d", v) == 1)
      SetTimeLeft(int64_t(v[0]) * 10);
    else
      MissingNumber(word);
  } else if (!strcmp(word, "otim")) {
  } else if (!strcmp(word, "go")) {
    EnginePlaysTurn();
  } else if (!strcmp(word, "post")) {
    postEnabled = 1;
  } else if (!strcmp(word, "nopost")) {
    postEnabled = 0;
  } else if (!strcmp(word, "setboard")) {
    SetBoard(line);
  } else if (!strcmp(word, "undo")) {
    TakeBack(1, word);
  } else if (!strcmp(word, "remove")) {
    TakeBack(2, word);
  } else if (IsMoveText(line)) {
    OpponentMove(line);
  } else {
    printf("Error (unknown command): %s\n", word);
  }
  return true;
}

void StartEngine() {
  signal(SIGINT, SIG_IGN);
  printf("tellics say     Quorvex 0.6_WB\n");
  printf("tellics say     by Veldor\n");
  StartEngineState();
}

// The engine announces its move; with none to make it resigns and only follows the game.
static LoopStep RunEngineTurn() {
  TurnReport turn = PlayEngineTurn();
  if (turn.dropped) return kStepStopped;
  if (!turn.moved) {
    printf("resign\n");
    EnterForceMode();
    return kStepResigned;
  }
  printf("move %s\n", turn.moveText);
  return kStepMoved;
}

LoopStep RunLoopStep() {
  fflush(stdout);
  if (EngineToMove()) return RunEngineTurn();
  char line[kInputLineSize];
  if (!ReadInputLine(line)) return kStepEnded;
  return ExecuteLine(line) ? kStepRead : kStepEnded;
}

void RunCommandLoop() {
  while (RunLoopStep() != kStepEnded) {
  }
}
