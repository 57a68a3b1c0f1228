// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/command_loop.h"
#include "protocol/post_line.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen_reader.h"
#include "board/game.h"
#include "board/position.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "protocol/engine_state.h"
#include "protocol/input.h"
#include "protocol/options.h"
#include "rules/legality.h"
#include "rules/setup_check.h"
#include "search/multipv.h"
#include "search/reply.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/transposition.h"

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

// The number after the line's command word; a missing one is said as an error.
static bool CommandNumber(const char* line, const char* word, int& value) {
  if (ScanLine(line + strlen(word), " %d", &value) == 1) return true;
  MissingNumber(word);
  return false;
}

// The root moves the GUI left out of the game's position ("exclude MOVE"), each a legal move
// there. Every new position (a move, a take-back, a new game, a set-up, a passed turn) has all
// its moves again.
static Move leftOut[kMaxMoves];
static int leftOutCount;

static void IncludeAll() { leftOutCount = 0; }

static int LeftOutPlace(Move mv) {
  for (int i = 0; i < leftOutCount; i++)
    if (leftOut[i] == mv) return i;
  return -1;
}

static bool LegalIn(BoardState& pos, Move mv) {
  if (!IsPseudoLegal(pos, mv) || !PlayMove(pos, mv)) return false;
  TakeBackMove(pos);
  return true;
}

// Hands the search the moves left out, unless they leave none: a set emptied by "exclude all"
// (or move by move) waits for a move to come back, and meanwhile every move is searched.
static void LeaveOutRootMoves() {
  excludedMoveCount = 0;
  if (leftOutCount >= CountLegalMoves(position)) return;
  for (int i = 0; i < leftOutCount; i++) excludedMoves[excludedMoveCount++] = leftOut[i];
}

// "exclude MOVE", "include MOVE", "exclude all", "include all" on the game's position pos.
// Returns whether the moves to search changed; a move that is unreadable or not legal there is
// said as an error and changes nothing. An emptied set changes nothing yet (see above).
static bool ChangeRootMoves(const char* line, BoardState& pos) {
  const bool exclude = line[0] == 'e';
  const char* arg = line + strlen("exclude");
  while (IsBlank(*arg)) arg++;
  size_t n = strlen(arg);
  while (n && IsBlank(arg[n - 1])) n--;
  const int before = leftOutCount;
  if (n == 3 && !strncmp(arg, "all", 3)) {
    if (!exclude) {
      IncludeAll();
      return before > 0;
    }
    int moves[kMaxMoves];
    const int count = ListLegalMoves(pos, moves);
    for (int i = 0; i < count; i++)
      if (LeftOutPlace(moves[i]) < 0) leftOut[leftOutCount++] = moves[i];
    return false;
  }
  if (n != 4 || !IsMoveText(arg)) {
    printf("Error (bad move): %s\n", line);
    return false;
  }
  const Move mv = TextToMove(arg);
  if (!LegalIn(pos, mv)) {
    printf("Error (illegal move): %s\n", line);
    return false;
  }
  const int place = LeftOutPlace(mv);
  if (exclude && place < 0) leftOut[leftOutCount++] = mv;
  if (!exclude && place >= 0) leftOut[place] = leftOut[--leftOutCount];
  return leftOutCount != before && leftOutCount < CountLegalMoves(pos);
}

static bool IsRootMovesWord(const char* word) { return !strcmp(word, "exclude") || !strcmp(word, "include"); }

static void SetBoard(const char* line) {
  // The FEN text starts after "setboard" and the blanks that follow it; a bare "setboard" hands
  // the reader an empty text.
  const char* fen = line + strlen("setboard");
  while (IsBlank(*fen)) fen++;
  const int result = SetUpGame(fen);
  if (result >= 0) {
    IncludeAll();
    return;
  }
  if (result == kFenImpossible)
    printf("error: illegal position: %s\n", fenSetupFault);
  else
    printf("error: bad FEN(%d)\n", result);
  // As the protocol asks; the old game goes on, the engine only following it.
  printf("tellusererror Illegal position\n");
  EnterForceMode();
}

static void SetTurn(int turn, int engine, const char* word) {
  const int side = position.side;
  if (const char* refusal = SetColours(turn, engine)) printf("Error (%s): %s\n", refusal, word);
  if (position.side != side) IncludeAll();
}

// "variant NAME": xiangqi is the one variant played.
static void SetVariant(const char* line) {
  const char* name = line + strlen("variant");
  while (IsBlank(*name)) name++;
  size_t n = 0;
  while (name[n] && !IsBlank(name[n])) n++;
  if (n != 7 || strncmp(name, "xiangqi", 7)) printf("Error (unsupported variant): %s\n", line);
}

// "memory N": the table takes what fits in N MB within its range; a size out of range is said,
// and so is one the machine has not the memory for.
static void SetMemory(int megabytes) {
  const int taken = SetHashMegabytes(megabytes);
  if (megabytes < 1 || megabytes > kMaxHashMegabytes)
    printf("Error (out of range, the table takes %d MB): memory %d\n", taken, megabytes);
  else if (taken != TtSizeFor(megabytes))
    printf("Error (not enough memory, the table stays %d MB): memory %d\n", taken, megabytes);
}

// "cores N": the threads a search takes, at most the cores the engine may run on; a count cut
// is said, as for "memory".
static void SetCores(int count) {
  const int taken = SetThreads(count);
  if (taken != count) printf("Error (out of range, the engine takes %d thread%s): cores %d\n", taken, taken == 1 ? "" : "s", count);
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
  if (!TakeBackMoves(count)) {
    printf("Error (no move to take back): %s\n", word);
    return;
  }
  IncludeAll();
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
  if (!ApplyOpponentMove(mv)) {
    printf("Illegal move:%s\n\n", line);
    return;
  }
  IncludeAll();
}

// What the engine does besides following the game: analysing (force mode plus thinking without
// end), the depth limit of "sd", and pondering on the reply it expects after its own move.
static bool analysing;
static int depthLimit = kMaxPly;
// The reply the engine expects after its last move, and the position it is expected in (its
// guard words); pondering plays it on the board and thinks from there. "hint" names hintReply,
// the same move but in the classic style, which ponders only on a reply its line holds.
static Move expectedReply, hintReply;
static uint64_t expectedReplyKey;
// Once per engine move: after a wrong guess the engine waits for the game to go on.
static bool ponderTried;

// What the listener is listening for: the engine thinks on its move, ponders on the expected
// reply, or analyses.
enum : int { kListenOnMove, kListenPondering, kListenAnalysing };
static int listenMode;
static bool ponderHitCame;
// A dropped turn leaves the line that dropped it queued: the lines waiting then run, in order,
// before the engine thinks again.
static bool runQueuedLines;

static uint64_t PositionKey(const BoardState& pos) { return uint64_t(pos.key.guard1) << 32 | pos.key.guard2; }

// The first word of a line into word (256 bytes); the pointer to the line after its blanks.
static const char* FirstWord(const char* line, char* word) {
  const char* p = line;
  while (IsBlank(*p)) p++;
  int n = 0;
  while (p[n] && !IsBlank(p[n]) && n < 255) {
    word[n] = p[n];
    n++;
  }
  word[n] = 0;
  return p;
}

// The book moves of pos with their share of the weights, one line each, each beginning with a
// blank, then an empty line.
static void PrintBookMoves(const BoardState& pos) {
  Move moves[kBookMaxCandidates];
  int weights[kBookMaxCandidates];
  const int count = GatherBookMoves(pos, moves, weights);
  int total = 0;
  for (int i = 0; i < count; i++) total += weights[i];
  if (count == 0) printf(" no book moves\n");
  for (int i = 0; i < count; i++)
    printf(" %s %d%%\n", MoveToText(moves[i]), total ? int((int64_t(weights[i]) * 100 + total / 2) / total) : 0);
  printf("\n");
}

// The search "hint" makes where neither the engine's line nor the book has a move: this deep,
// and no longer than this (the style's own time for a move of its own).
constexpr int kHintDepth = 6;
constexpr int kHintMs = 100;

static void ReportNothing(const SearchReport&) {}

// A move for the side to move, as "hint" names it while idle: right after the engine's move the
// reply it expects; else the book's most played move (when the book is on); else the best move
// of a short search, which prints nothing and reads no input. 0 only without a legal move.
static Move HintMove() {
  if (hintReply && expectedReplyKey == PositionKey(position)) return hintReply;
  if (bookMovesEnabled && BookCount) {
    Move moves[kBookMaxCandidates];
    int weights[kBookMaxCandidates];
    const int count = GatherBookMoves(position, moves, weights);
    Move best = 0;
    for (int i = 0, top = -1; i < count; i++)
      if (weights[i] > top && LegalIn(position, moves[i])) top = weights[i], best = moves[i];
    if (best) return best;
  }
  const SearchListener listener = searchListener;
  const SearchReporter reporter = searchReporter;
  const uint32_t timeLimit = moveTimeLimit, abortLimit = moveAbortLimit;
  searchListener = nullptr;
  searchReporter = ReportNothing;
  const MoveTimes times = StyleInForce().moveTimes(TimeAsked{false, 0, 0, 0, false, kHintMs});
  moveTimeLimit = times.softMs;
  moveAbortLimit = times.hardMs;
  ResetSearchLimits();
  mainWorker.searchLimits.depth = kHintDepth;
  mainWorker.nodeCount = 0;
  const Move hint = Think(0) == kThinkMoved ? mainWorker.rootBestMove : 0;
  ResetSearchLimits();
  moveTimeLimit = timeLimit, moveAbortLimit = abortLimit;
  searchListener = listener;
  searchReporter = reporter;
  return hint;
}

// The position the GUI sees: the search root, less the expected reply while pondering.
static void GamePosition(BoardState& pos) {
  pos = searchRoot;
  if (listenMode == kListenPondering) TakeBackMove(pos);
}

// "stat01: time nodes ply mvleft mvtot mvname" for ".", in analysis.
static void PrintStatus() {
  printf("stat01: %u %lld %d %d %d", SearchElapsed() / 10, (long long)(mainWorker.nodeCount + HelperNodes()),
         multiPvDepth ? multiPvDepth : mainWorker.rootDepth, rootMoveTotal - mainWorker.rootMovesDone, rootMoveTotal);
  if (mainWorker.rootMoveNow && mainWorker.rootMovesDone < rootMoveTotal) printf(" %s", MoveToText(mainWorker.rootMoveNow));
  printf("\n");
}

// Commands that change the game or the mode: a search is dropped for them, and they run once it
// has unwound. While pondering or analysing a move line is one too (unless it is the reply
// pondered on), and so are the commands that change how the engine thinks or its tables.
static bool StopsTheSearch(const char* word, const char* line) {
  static const char* const kWords[] = {"new",  "quit", "force", "white",  "black",
                                       "setboard", "edit", "undo", "remove", "result"};
  static const char* const kIdleWords[] = {"go", "playother", "exit", "analyze", "memory", "cores", "option"};
  for (const char* w : kWords)
    if (!strcmp(word, w)) return true;
  if (listenMode == kListenOnMove) return false;
  for (const char* w : kIdleWords)
    if (!strcmp(word, w)) return true;
  if (listenMode == kListenPondering && !strcmp(word, "easy")) return true;
  return IsMoveText(line);
}

// The predicted reply came: it is already on the board, so the search goes on as the engine's
// turn, with the time spent pondering counted.
static void PonderReplyCame(Move mv) {
  printf("you entered %x\n", mv);
  IncludeAll();
  TakePonderHit();
  ponderHitCame = true;
  listenMode = kListenOnMove;
  PonderHit();
}

// What a line means to the engine thinking on its move: 1 for "?", -1 for a line that stops
// the search, 0 for one that waits.
static int OnMoveVerdict(const char* text) {
  char word[256];
  const char* line = FirstWord(text, word);
  if (!strcmp(word, "?")) return 1;
  return StopsTheSearch(word, line) ? -1 : 0;
}

// Takes the i-th waiting line out when it is "exclude" or "include" (true) and acts on it at
// once, on the game's position. When it changes the moves to search, the search is dropped to
// start again with them, so that the move made and every line shown in analysis keep to them;
// while pondering the set waits for a search of the game's position, and the pondering goes on.
static bool TakeRootMovesLine(int i) {
  char word[256], text[kInputLineSize];
  strcpy(text, QueuedLine(i));
  const char* line = CommandText(text);
  FirstWord(line, word);
  if (!IsRootMovesWord(word)) return false;
  DropQueuedLine(i);
  BoardState pos;
  GamePosition(pos);
  if (ChangeRootMoves(line, pos) && listenMode != kListenPondering) StopSearch(kStopAndDrop);
  return true;
}

// While the engine thinks on its move only "?" (play now), the choice of root moves and the
// commands that stop the search are acted on; every other line waits, in order, for the move to
// be out ("ping" included), also behind a full queue.
static void ListenOnMove() {
  for (int i = 0; i < QueuedLines(); i++) {
    if (TakeRootMovesLine(i)) {
      if (searchStop) return;
      i--;
      continue;
    }
    const int verdict = OnMoveVerdict(QueuedLine(i));
    if (verdict > 0) {
      DropQueuedLine(i);
      StopSearch(kStopAndPlay);
      return;
    }
    if (verdict < 0) {
      StopSearch(kStopAndDrop);
      return;
    }
  }
  const int verdict = LookPastQueue(OnMoveVerdict);
  if (verdict) StopSearch(verdict > 0 ? kStopAndPlay : kStopAndDrop);
}

// While pondering or analysing the engine is idle as far as the GUI knows: lines run in order
// at once, until one needs the search out of the way.
static void ListenIdle() {
  while (QueuedLines() > 0 && !searchStop) {
    if (TakeRootMovesLine(0)) continue;
    char word[256], text[kInputLineSize];
    strcpy(text, QueuedLine(0));
    const char* line = FirstWord(text, word);
    if (listenMode == kListenPondering && IsMoveText(line) && TextToMove(line) == expectedReply) {
      DropQueuedLine(0);
      PonderReplyCame(expectedReply);
      ListenOnMove();
      return;
    }
    if (StopsTheSearch(word, line)) {
      StopSearch(kStopAndDrop);
      return;
    }
    DropQueuedLine(0);
    BoardState pos;
    if (!strcmp(word, "?")) {
      // Nothing to hurry: the engine is not on move.
    } else if (!strcmp(word, ".")) {
      if (listenMode == kListenAnalysing) PrintStatus();
    } else if (!strcmp(word, "hint")) {
      const Move mv = listenMode == kListenPondering ? expectedReply : mainWorker.rootBestMove;
      if (mv) printf("Hint: %s\n", MoveToText(mv));
    } else if (!strcmp(word, "bk")) {
      GamePosition(pos);
      PrintBookMoves(pos);
    } else {
      ExecuteLine(text);
    }
    fflush(stdout);
  }
}

static void Listen(int wait) {
  PollInput();
  if (wait) {
    fflush(stdout);
    WaitForInput();
  }
  if (listenMode == kListenOnMove)
    ListenOnMove();
  else
    ListenIdle();
  // The end of input ends the search as "quit" would, whatever lines wait before it (they run
  // next): no line can end a search that has no end of its own, and no GUI waits for the move.
  if (!searchStop && InputEnded()) StopSearch(kStopAndDrop);
  fflush(stdout);
}
// The reporter while the xboard front end runs: the post line when posting is on, always while
// analysing; while pondering the line starts with the reply pondered on.
static void ReportIteration(const SearchReport& report) {
  if (!postEnabled && listenMode != kListenAnalysing) return;
  if (listenMode != kListenPondering) {
    const int saved = postEnabled;
    postEnabled = 1;
    PrintPostLine(report);
    postEnabled = saved;
    return;
  }
  SearchReport line = report;
  line.pv[0] = expectedReply;
  line.pvLength = report.pvLength < kMaxPly ? report.pvLength + 1 : kMaxPly;
  for (int i = 1; i < line.pvLength; i++) line.pv[i] = report.pv[i - 1];
  const int saved = postEnabled;
  postEnabled = 1;
  PrintPostLine(line);
  postEnabled = saved;
}

static void SetDepthLimit(int depth) { depthLimit = depth < 1 ? 1 : depth > kMaxPly ? kMaxPly : depth; }

// "option NAME=VALUE" for the options the feature lines announce.
static void SetOption(const char* line) {
  const char* name = line + strlen("option");
  while (IsBlank(*name)) name++;
  const char* eq = strchr(name, '=');
  size_t n = eq ? size_t(eq - name) : strlen(name);
  while (n && IsBlank(name[n - 1])) n--;
  char value[kInputLineSize] = "";
  if (eq) {
    strcpy(value, eq + 1);
    size_t v = strlen(value);
    while (v && (value[v - 1] == '\n' || value[v - 1] == '\r')) value[--v] = 0;
  }
  const EngineOption* option = FindOption(kXboardProtocol, name, int(n));
  if (!option) {
    printf("Error (unknown option): %.*s\n", int(n), name);
    return;
  }
  switch (option->kind) {
    case kCheckOption: option->set(atoi(value)); break;
    case kButtonOption: option->set(1); break;
    case kFileOption: {
      const OptionResult result = option->setText(value);
      if (result == kOptionTooLong) printf("Error (path too long): option\n");
      // A file the option cannot take, said where XBoard shows it to the user.
      if (result == kOptionBadValue && option->refusal) {
        printf("tellusererror ");
        printf(option->refusal, value);
        printf("\n");
      }
      break;
    }
    case kSpinOption:
    case kComboOption:
      if (option->setText(value) == kOptionBadValue) printf("Error (bad value): option\n");
      break;
    default: break;
  }
}

// The engine's options as the GUI's settings dialog shows them, each with its value in force.
static void PrintOptionFeatures() {
  for (int i = 0; const EngineOption* o = ListedOption(kXboardProtocol, i); i++) {
    printf("feature option=\"%.*s ", ListedNameLength(*o, kXboardProtocol), o->names[kXboardProtocol]);
    switch (o->kind) {
      case kCheckOption: printf("-check %d", o->get()); break;
      case kSpinOption: printf("-spin %d %d %d", o->get(), o->min, o->max); break;
      case kComboOption:
        printf("-combo");
        for (int c = 0; c < 3 && o->choices[c]; c++) printf("%s %s%s", c ? " ///" : "", c == o->get() ? "*" : "", o->choices[c]);
        break;
      case kButtonOption: printf("-button"); break;
      default: printf("-file %s", o->getText()); break;
    }
    printf("\"\n");
  }
}

bool ExecuteLine(char* text) {
  const char* line = CommandText(text);
  char word[256];
  const char* p = FirstWord(line, word);
  if (!*p) return true;

  int number = 0;
  if (!strcmp(word, "xboard")) {
  } else if (!strcmp(word, "protover")) {
    printf("feature setboard=1 myname=\"%s\"\n", EngineName());
    printf("feature analyze=1 memory=1 smp=1 exclude=1\n");
    PrintOptionFeatures();
    printf("feature ping=1 variants=\"xiangqi\" done=1\n");
  } else if (!strcmp(word, "new")) {
    NewGame();
    IncludeAll();
    depthLimit = kMaxPly;
    expectedReply = hintReply = 0;
    // Analysis goes on from the new start position.
    if (analysing) EnterForceMode();
  } else if (!strcmp(word, "quit")) {
    return false;
  } else if (!strcmp(word, "force")) {
    EnterForceMode();
  } else if (!strcmp(word, "ping")) {
    if (CommandNumber(line, word, number)) printf("pong %d\n", number);
  } else if (!strcmp(word, "white")) {
    SetTurn(kRedColour, kBlackColour, word);
  } else if (!strcmp(word, "black")) {
    SetTurn(kBlackColour, kRedColour, word);
  } else if (!strcmp(word, "random") || !strcmp(word, "accepted") || !strcmp(word, "rejected") ||
             !strcmp(word, "computer") || !strcmp(word, "name") || !strcmp(word, "rating") || !strcmp(word, "ics") ||
             !strcmp(word, "nps") || !strcmp(word, "egtpath")) {
    // What the GUI tells of the features, the opponent, the server and the tablebases changes
    // nothing here: no node budget, no tablebases ("cores" sets the threads, below).
  } else if (!strcmp(word, "variant")) {
    SetVariant(line);
  } else if (!strcmp(word, "st")) {
    if (CommandNumber(line, word, number)) SetTimeControl(1, int64_t(number) * 1000, 0);
  } else if (!strcmp(word, "sd")) {
    if (CommandNumber(line, word, number)) SetDepthLimit(number);
  } else if (!strcmp(word, "level")) {
    SetLevel(line);
  } else if (!strcmp(word, "time")) {
    if (CommandNumber(line, word, number)) SetTimeLeft(int64_t(number) * 10);
  } else if (!strcmp(word, "otim")) {
  } else if (!strcmp(word, "go")) {
    analysing = false;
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
  } else if (!strcmp(word, "result")) {
    // The game is over: the engine stops playing until it is given a colour again.
    EnterForceMode();
  } else if (!strcmp(word, "?") || !strcmp(word, ".") || !strcmp(word, "draw")) {
    // Idle: no search to hurry or report on. A draw offer is declined by silence.
  } else if (!strcmp(word, "analyze")) {
    EnterForceMode();
    analysing = true;
  } else if (!strcmp(word, "exit")) {
    analysing = false;
  } else if (!strcmp(word, "hard")) {
    SetPonderEnabled(1);
  } else if (!strcmp(word, "easy")) {
    SetPonderEnabled(0);
  } else if (!strcmp(word, "hint")) {
    if (const Move hint = HintMove()) printf("Hint: %s\n", MoveToText(hint));
  } else if (!strcmp(word, "bk")) {
    PrintBookMoves(position);
  } else if (!strcmp(word, "memory")) {
    if (CommandNumber(line, word, number)) SetMemory(number);
  } else if (!strcmp(word, "cores")) {
    if (CommandNumber(line, word, number)) SetCores(number);
  } else if (!strcmp(word, "option")) {
    SetOption(line);
  } else if (IsRootMovesWord(word)) {
    ChangeRootMoves(line, position);
  } else if (IsMoveText(line)) {
    OpponentMove(line);
  } else {
    printf("Error (unknown command): %s\n", word);
  }
  return true;
}

// A book file refused, in the GUI's words: XBoard shows the user a tellusererror.
static void ReportBookRefused(const char* path, const char* why) {
  printf("tellusererror Book file %s refused: %s; playing without a book\n", path, why);
}

void StartEngine() {
  signal(SIGINT, SIG_IGN);
  printf("tellics say     Quorvex 0.6_WB\n");
  printf("tellics say     by Veldor\n");
  bookRefusalReporter = ReportBookRefused;
  StartEngineState();
  analysing = false;
  depthLimit = kMaxPly;
  expectedReply = hintReply = 0;
  IncludeAll();
  runQueuedLines = false;
  searchListener = Listen;
  searchReporter = ReportIteration;
  multiPvBestLast = true;
}

// After the engine's move: the reply its line expects, if the line goes that far.
static void NoteExpectedReply() {
  hintReply = ExpectedReply();
  // What pondering plays: the style of the search just made says (its line, or as hint does).
  expectedReply = StyleOfSearch().ponderReply();
  expectedReplyKey = PositionKey(position);
  ponderTried = false;
}

// The engine announces its move; with none to make, or no room in the game for one, it only
// follows the game from then on. A command that dropped the search runs next.
static LoopStep RunEngineTurn() {
  ResetSearchLimits();
  mainWorker.searchLimits.depth = depthLimit;
  listenMode = kListenOnMove;
  LeaveOutRootMoves();
  const TurnReport turn = PlayEngineTurn();
  excludedMoveCount = 0;
  switch (turn.outcome) {
    case kTurnMoved:
      IncludeAll();
      printf("move %s\n", turn.moveText);
      NoteExpectedReply();
      fflush(stdout);
      ClearTableBetweenMoves();
      return kStepMoved;
    case kTurnResigned:
      printf("resign\n");
      EnterForceMode();
      return kStepResigned;
    case kTurnDropped:
      runQueuedLines = true;
      return InputEnded() && QueuedLines() == 0 ? kStepEnded : kStepDropped;
    default:
      printf("Error (game too long, %d moves): go\n", kMaxGamePlies);
      EnterForceMode();
      return kStepStopped;
  }
}

// Analyses the game's position until a line stops it; the line then runs, and analysis starts
// again from whatever position it leaves (or ends, on "exit").
static LoopStep RunAnalysis() {
  ResetSearchLimits();
  mainWorker.searchLimits.depth = depthLimit;
  mainWorker.searchLimits.infinite = 1;
  listenMode = kListenAnalysing;
  mainWorker.nodeCount = 0;
  LeaveOutRootMoves();
  Think(0);
  excludedMoveCount = 0;
  return kStepDropped;
}

// Whether to ponder now: on, playing a colour, the opponent to move in the position right after
// the engine's move, with a reply expected there that the board takes, room in the game for it
// and the engine's answer, and not tried yet.
static bool PonderDue() {
  if (!PonderEnabled() || engineColour == kNoColour || EngineToMove() || ponderTried || !expectedReply) return false;
  if (GamePlies() + 2 > kMaxGamePlies) return false;
  if (expectedReplyKey != PositionKey(position) || !IsPseudoLegal(position, expectedReply)) return false;
  return true;
}

// Plays the expected reply on the board and thinks from there on the opponent's time. When the
// reply comes the search goes on as the engine's turn; anything else that needs the board
// takes the reply back and runs.
static LoopStep RunPonder() {
  ponderTried = true;
  if (!StartPonder(expectedReply)) return kStepRead;
  ResetSearchLimits();
  mainWorker.searchLimits.depth = depthLimit;
  mainWorker.searchLimits.ponder = 1;
  listenMode = kListenPondering;
  ponderHitCame = false;
  mainWorker.nodeCount = 0;
  const int result = Think(0);
  if (!ponderHitCame) {
    CancelPonder();
    return kStepDropped;
  }
  // The reply was made: from here it is the engine's turn as any other.
  listenMode = kListenOnMove;
  if (result == kThinkDropped) {
    runQueuedLines = true;
    return InputEnded() && QueuedLines() == 0 ? kStepEnded : kStepDropped;
  }
  if (result == kThinkNoMove) {
    printf("resign\n");
    EnterForceMode();
    return kStepResigned;
  }
  IncludeAll();
  printf("move %s\n", PlayPonderedMove());
  NoteExpectedReply();
  fflush(stdout);
  ClearTableBetweenMoves();
  return kStepMoved;
}

// Whether the oldest waiting line's first word is word.
static bool NextLineIs(const char* word) {
  if (QueuedLines() == 0) return false;
  char first[256];
  FirstWord(QueuedLine(0), first);
  return !strcmp(first, word);
}

LoopStep RunLoopStep() {
  fflush(stdout);
  // A "?" among the lines a dropped turn left is for the turn: it starts again and plays at once.
  if (runQueuedLines && (QueuedLines() == 0 || (EngineToMove() && NextLineIs("?")))) runQueuedLines = false;
  if (EngineToMove() && !runQueuedLines) return RunEngineTurn();
  // Lines already waiting run first; with none, the engine thinks when it has reason to. In
  // analysis a "." asks about the analysis, which runs again (after the line that dropped it)
  // to answer.
  PollInput();
  if (analysing && !InputEnded() && NextLineIs(".")) return RunAnalysis();
  if (QueuedLines() == 0 && !InputEnded()) {
    if (analysing) return RunAnalysis();
    if (PonderDue()) return RunPonder();
  }
  char line[kInputLineSize];
  if (!ReadInputLine(line)) return kStepEnded;
  return ExecuteLine(line) ? kStepRead : kStepEnded;
}

void RunCommandLoop() {
  while (RunLoopStep() != kStepEnded) {
  }
}
