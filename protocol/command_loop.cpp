#include "protocol/command_loop.h"

#include <climits>
#include <csignal>
#include <cstring>

#include "board/game.h"
#include "board/position.h"
#include "protocol/engine_state.h"
#include "search/root.h"

FILE* protocolIn = stdin;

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
  // The FEN text starts after "setboard" and the blanks that follow it; a bare "setboard" hands
  // the reader an empty text.
  const char* fen = line + strlen("setboard");
  while (IsBlank(*fen)) fen++;
  int result = SetUpGame(fen);
  if (result < 0) printf("error: bad FEN(%d)\n", result);
}

// Reads a number that may have a fraction ("10", "0.5", ".25", "-1.5") in thousandths of its
// unit; digits past the third decimal are dropped, and huge numbers saturate.
static bool ReadThousandths(const char*& p, int64_t& value) {
  while (IsBlank(*p)) p++;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  int64_t whole = 0, fraction = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; p++, digits = true)
    if (whole < kClockLimitMs) whole = whole * 10 + (*p - '0');
  if (*p == '.') {
    p++;
    for (int scale = 100; *p >= '0' && *p <= '9'; p++, scale /= 10, digits = true) fraction += (*p - '0') * scale;
  }
  if (!digits) return false;
  value = (whole * 1000 + fraction) * (negative ? -1 : 1);
  return true;
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds; both as XBoard
// writes them, fractions included ("level 0 0:10 0.5"), read to the millisecond.
static void SetLevel(const char* line) {
  const char* p = line + strlen("level");
  int moves;
  int64_t minutes, seconds = 0, increment;
  bool read = ReadNumber(p, moves) && ReadThousandths(p, minutes);
  if (read && *p == ':') read = ReadThousandths(++p, seconds);
  if (!read || !ReadThousandths(p, increment)) {
    MissingNumber("level");
    return;
  }
  SetTimeControl(moves, minutes * 60 + seconds, increment);
}

static void TakeBack(int count, const char* word) {
  if (!TakeBackMoves(count)) printf("Error (no move to take back): %s\n", word);
}

// The command text of a line: without its line end (LF or CR LF, as a Windows GUI sends it)
// and without the blanks before its first word.
static char* CommandText(char* line) {
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') n--;
  while (n && line[n - 1] == '\r') n--;
  line[n] = 0;
  while (IsBlank(*line)) line++;
  return line;
}

// An opponent's move line: echoed with the move's value; a legal move is made and passes the
// turn.
static void OpponentMove(const char* line) {
  if (GameIsFull()) {
    printf("Error (game too long, %d moves): %s\n", kMaxGamePlies, line);
    return;
  }
  Move mv = TextToMove(line);
  printf("you entered %x\n", mv);
  if (!ApplyOpponentMove(mv)) printf("Illegal move:%s\n\n", line);
}

bool ExecuteLine(char* text) {
  const char* line = CommandText(text);
  const char* p = line;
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

bool ReadCommandLine(FILE* in, char* line, int size) {
  int n = 0, c;
  bool read = false;
  while ((c = getc(in)) != EOF) {
    read = true;
    if (c == '\n') break;
    if (n < size - 1) line[n++] = char(c);
  }
  line[n] = 0;
  return read;
}

void StartEngine() {
  signal(SIGINT, SIG_IGN);
  printf("tellics say     Quorvex 0.6_WB\n");
  printf("tellics say     by Veldor\n");
  StartEngineState();
}

// The engine announces its move; with none to make, or no room in the game for one, it only
// follows the game from then on.
static LoopStep RunEngineTurn() {
  const TurnReport turn = PlayEngineTurn();
  switch (turn.outcome) {
    case kTurnMoved:
      printf("move %s\n", turn.moveText);
      return kStepMoved;
    case kTurnResigned:
      printf("resign\n");
      EnterForceMode();
      return kStepResigned;
    default:
      printf("Error (game too long, %d moves): go\n", kMaxGamePlies);
      EnterForceMode();
      return kStepStopped;
  }
}

LoopStep RunLoopStep() {
  fflush(stdout);
  if (EngineToMove()) return RunEngineTurn();
  char line[256];
  if (!ReadCommandLine(protocolIn, line, sizeof line)) return kStepEnded;
  return ExecuteLine(line) ? kStepRead : kStepEnded;
}

void RunCommandLoop() {
  while (RunLoopStep() != kStepEnded) {
  }
}
