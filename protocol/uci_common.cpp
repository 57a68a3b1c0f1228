// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uci_common.h"

#include <climits>
#include <csignal>
#include <cstdio>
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
#include "rules/movegen.h"
#include "rules/perft.h"
#include "rules/setup_check.h"
#include "search/multipv.h"
#include "search/reply.h"
#include "search/root_moves.h"
#include "search/root.h"
#include "search/style.h"
#include "search/transposition.h"
#include "search/win_chance.h"

int SplitTokens(char* line, char** tokens, int max) {
  int count = 0;
  char* p = line;
  while (count < max) {
    while (IsBlank(*p)) p++;
    if (!*p) break;
    tokens[count++] = p;
    while (*p && !IsBlank(*p)) p++;
    if (!*p) break;
    *p++ = 0;
  }
  return count;
}

bool SameWord(const char* token, const char* word) {
  for (; *token && *word; token++, word++) {
    int a = *token >= 'A' && *token <= 'Z' ? *token + 32 : *token;
    int b = *word >= 'A' && *word <= 'Z' ? *word + 32 : *word;
    if (a != b) return false;
  }
  return *token == *word;
}

// One square of move text in the GUI's numbering: a file letter and a rank number; advances p.
static bool ReadSquare(const char*& p, Square& sq) {
  if (*p < 'a' || *p > 'i') return false;
  int file = *p++ - 'a';
  if (*p < '0' || *p > '9') return false;
  int rank = *p++ - '0';
  if (uciRankBase == 1 && rank == 1 && *p == '0') {
    rank = 10;
    p++;
  }
  rank -= uciRankBase;
  if (rank < 0 || rank > 9) return false;
  sq = SquareAt(12 - rank, file + 3);
  return true;
}

Move ReadUciMove(const char* token) {
  Square from, to;
  const char* p = token;
  if (!ReadSquare(p, from) || !ReadSquare(p, to) || *p) return 0;
  return ComposeMove(from, to);
}

const char* WriteUciMove(Move mv) {
  static char text[16];
  Square from = MoveFrom(mv), to = MoveTo(mv);
  snprintf(text, sizeof text, "%c%d%c%d", SquareFile(from) + 94, 12 - SquareRow(from) + uciRankBase,
           SquareFile(to) + 94, 12 - SquareRow(to) + uciRankBase);
  return text;
}

static const char* FenErrorText(int code) {
  switch (code) {
    case kFenNoSlash: return "a full rank is not followed by '/'";
    case kFenBadRowEnd: return "a rank runs past 9 files, or there are more than 10 ranks";
    case kFenBadSide: return "the side to move is not w, r or b";
    default: return "a character that is no piece letter or digit 1-9";
  }
}

// Sets up the FEN's board and side on the game, or reports why not and changes nothing. The
// letters N and B (horse, elephant) become the reader's H and E; r names red as Cyclone GUIs do.
static bool SetUpUciFen(const char* board, const char* side) {
  char text[128];
  size_t n = strlen(board);
  if (n > sizeof text - 3) n = sizeof text - 3;  // far longer than any board; the reader refuses it
  for (size_t i = 0; i < n; i++) {
    char c = board[i];
    text[i] = c == 'n' ? 'h' : c == 'N' ? 'H' : c == 'b' ? 'e' : c == 'B' ? 'E' : c;
  }
  text[n] = ' ';
  text[n + 1] = 0;
  int result;
  if (side && (SameWord(side, "w") || SameWord(side, "r") || SameWord(side, "b"))) {
    text[n + 1] = SameWord(side, "b") ? 'b' : 'w';
    text[n + 2] = 0;
  } else if (side) {
    result = kFenBadSide;
    printf("info string bad FEN (%d): %s; the position is unchanged\n", result, FenErrorText(result));
    return false;
  }
  result = StartGameAt(text);
  if (result == kFenImpossible) {
    printf("info string illegal position: %s; the position is unchanged\n", fenSetupFault);
    return false;
  }
  if (result < 0) {
    printf("info string bad FEN (%d): %s; the position is unchanged\n", result, FenErrorText(result));
    return false;
  }
  return true;
}

// The moves banned at the root of the position set up last.
static Move bannedMoves[kMaxMoves];
static int bannedMoveCount;

void BanRootMoves(char** tokens, int count) {
  for (int i = 0; i < count && bannedMoveCount < kMaxMoves; i++) {
    Move mv = ReadUciMove(tokens[i]);
    bool known = false;
    for (int j = 0; j < bannedMoveCount; j++) known |= bannedMoves[j] == mv;
    if (mv && !known) bannedMoves[bannedMoveCount++] = mv;
  }
}

bool SetUpUciPosition(char** tokens, int count) {
  int i = 0;
  bool good = true;
  if (i < count && SameWord(tokens[i], "startpos")) {
    StartGameAt(nullptr);
    i++;
  } else if (i < count && SameWord(tokens[i], "fen")) {
    i++;
    const char* board = i < count ? tokens[i++] : "";
    const char* side = i < count && !SameWord(tokens[i], "moves") ? tokens[i++] : nullptr;
    good = SetUpUciFen(board, side);
    // The other FEN fields (castling, en passant, move counters) mean nothing here.
    while (i < count && !SameWord(tokens[i], "moves")) i++;
  } else {
    printf("info string position needs startpos or fen; the position is unchanged\n");
    return false;
  }
  if (!good) return false;
  bannedMoveCount = 0;
  if (i < count && SameWord(tokens[i], "moves")) i++;
  for (; i < count; i++) {
    if (GameIsFull()) {
      printf("info string the game is longer than %d plies: the position is the one before %s\n", kMaxGamePlies,
             tokens[i]);
      return false;
    }
    Move mv = ReadUciMove(tokens[i]);
    if (!mv || !ApplyOpponentMove(mv)) {
      printf("info string illegal move %s: the position is the one before it\n", tokens[i]);
      return false;
    }
  }
  return true;
}

// A non-negative decimal number, saturating at INT64 range far beyond any clock.
static bool ReadCount(const char* token, int64_t& value) {
  if (*token < '0' || *token > '9') return false;
  int64_t v = 0;
  for (; *token >= '0' && *token <= '9'; token++)
    if (v < INT64_MAX / 100) v = v * 10 + (*token - '0');
  value = v;
  return true;
}

// A time in milliseconds, or in seconds (with an optional fraction) when seconds is set; a
// negative clock, which an overdrawn GUI clock may send, stays negative.
static bool ReadTime(const char* token, bool seconds, int64_t& ms) {
  bool negative = *token == '-';
  if (negative) token++;
  int64_t whole;
  if (!ReadCount(token, whole)) return false;
  // Far beyond any clock, and small enough to turn into milliseconds.
  if (whole > kClockLimitMs) whole = kClockLimitMs;
  int64_t v = whole;
  if (seconds) {
    v = whole * 1000;
    const char* dot = strchr(token, '.');
    int64_t scale = 100;
    if (dot)
      for (const char* p = dot + 1; *p >= '0' && *p <= '9' && scale > 0; p++, scale /= 10) v += (*p - '0') * scale;
  }
  ms = negative ? -v : v;
  return true;
}

static void ClearGo(GoParams& go) {
  memset(&go, 0, sizeof go);
  go.timeLeftMs = go.incrementMs = go.moveTimeMs = kNoTime;
}

static int SmallCount(int64_t v) { return v > INT_MAX ? INT_MAX : int(v); }

// The words of a go command as a dialect writes them: the engine's clock and increment, their
// unit, and whether UCI's "mate" and "searchmoves" are read.
struct GoWords {
  const char* time;
  const char* increment;
  bool seconds;
  bool uci;
};

static void ReadGo(char** tokens, int count, const GoWords& words, GoParams& go) {
  ClearGo(go);
  for (int i = 0; i < count; i++) {
    const char* word = tokens[i];
    const char* next = i + 1 < count ? tokens[i + 1] : "";
    int64_t v;
    if (SameWord(word, "infinite")) {
      go.infinite = true;
    } else if (SameWord(word, "ponder")) {
      go.ponder = true;
    } else if (SameWord(word, words.time) && ReadTime(next, words.seconds, v)) {
      go.timeLeftMs = v, i++;
    } else if (SameWord(word, words.increment) && ReadTime(next, words.seconds, v)) {
      go.incrementMs = v, i++;
    } else if (SameWord(word, "movestogo") && ReadCount(next, v)) {
      go.movesToGo = SmallCount(v), i++;
    } else if (SameWord(word, "movetime") && ReadTime(next, words.seconds, v)) {
      go.moveTimeMs = v, i++;
    } else if (SameWord(word, "depth") && ReadCount(next, v)) {
      go.depth = SmallCount(v), i++;
    } else if (SameWord(word, "nodes") && ReadCount(next, v)) {
      go.nodes = v, i++;
    } else if (SameWord(word, "perft") && ReadCount(next, v)) {
      go.perft = true, go.depth = SmallCount(v), i++;
    } else if (words.uci && SameWord(word, "mate") && ReadCount(next, v)) {
      // A mate in N moves lies within 2N plies, and the search ends once it finds one; the full
      // style deepens further, until it finds one in N or fewer.
      if (!go.depth) go.depth = SmallCount(v > kMaxPly ? kMaxPly : 2 * v);
      go.mate = SmallCount(v > kMaxPly ? kMaxPly : v);
      i++;
    } else if (words.uci && SameWord(word, "searchmoves")) {
      for (Move mv; i + 1 < count && (mv = ReadUciMove(tokens[i + 1])) != 0; i++)
        if (go.searchMoveCount < int(sizeof go.searchMoves / sizeof *go.searchMoves)) go.searchMoves[go.searchMoveCount++] = mv;
    }
  }
}

void ReadUciGo(char** tokens, int count, GoParams& go) {
  const bool red = position.side == kRed;
  ReadGo(tokens, count, GoWords{red ? "wtime" : "btime", red ? "winc" : "binc", false, true}, go);
}

void ReadUcciGo(char** tokens, int count, bool millis, GoParams& go) {
  ReadGo(tokens, count, GoWords{"time", "increment", !millis, false}, go);
}

MoveTimes BudgetOfGo(const GoParams& go) {
  TimeAsked asked{false, go.movesToGo, 0, 0, false, -1};
  if (go.timeLeftMs != kNoTime || go.incrementMs != kNoTime) {
    asked.clock = true;
    asked.timeLeftMs = ClampMs(go.timeLeftMs == kNoTime ? 0 : go.timeLeftMs);
    asked.incrementMs = ClampMs(go.incrementMs == kNoTime || go.incrementMs < 0 ? 0 : go.incrementMs);
  }
  if (go.moveTimeMs != kNoTime) asked.moveTimeMs = ClampMs(go.moveTimeMs < 0 ? 0 : go.moveTimeMs);
  return StyleInForce().moveTimes(asked);
}

void FormatUciScore(char* buf, int size, int score) {
  if (const int moves = MateMoves(score))
    snprintf(buf, size_t(size), "mate %d", moves);
  else
    snprintf(buf, size_t(size), "cp %d", score * kCentipawnsPerUnit);
}

void FormatUcciScore(char* buf, int size, int score) {
  int plies = MatePlies(score);
  if (plies > 0)
    snprintf(buf, size_t(size), "%d", 10000 - plies);
  else if (plies < 0)
    snprintf(buf, size_t(size), "%d", -10000 - plies);
  else
    snprintf(buf, size_t(size), "%d", score * kCentipawnsPerUnit);
}

bool ReadUciLine(char* line, int size) {
  fflush(stdout);
  WaitForInput();
  if (QueuedLines() == 0) return false;
  // A long line comes in pieces, each but the last going on in the next.
  size_t n = 0;
  bool cut = false, continues;
  do {
    WaitForInput();
    if (QueuedLines() == 0) break;
    const char* piece = QueuedLine(0);
    const size_t k = strlen(piece);
    if (n + k < size_t(size)) {
      memcpy(line + n, piece, k + 1);
      n += k;
    } else {
      cut = true;
    }
    continues = QueuedLineContinues(0);
    DropQueuedLine(0);
  } while (continues);
  line[n] = 0;
  if (cut) printf("info string line longer than %d characters: its end was dropped\n", size - 1);
  return true;
}

static void ReportBookRefused(const char* path, const char* why) {
  printf("info string book file %s refused: %s; playing without a book\n", path, why);
}

void StartUciEngine() {
  signal(SIGINT, SIG_IGN);
  newGameAction = StartNewUciGame;
  KeepLongLines(true);
  bookReportOn = 0;
  bookRefusalReporter = ReportBookRefused;
  // The protocols the xboard engine predates play the strong style from the start.
  StartInStyle(kStyleFull);
  multiPvBestLast = false;
  StartEngineState();
}

void StartNewUciGame() {
  StartGameAt(nullptr);
  bannedMoveCount = 0;
  ClearHash();
}


static Protocol ProtocolOf(UciDialect dialect) { return dialect == kUciDialect ? kUciProtocol : kUcciProtocol; }

void PrintUciOptions(UciDialect dialect) {
  const Protocol p = ProtocolOf(dialect);
  for (int i = 0; const EngineOption* o = ListedOption(p, i); i++) {
    printf(dialect == kUciDialect ? "option name %.*s type " : "option %.*s type ", ListedNameLength(*o, p), o->names[p]);
    switch (o->kind) {
      case kCheckOption: printf("check default %s\n", o->startValue ? "true" : "false"); break;
      case kSpinOption: printf("spin default %d min %d max %d\n", o->get(), o->min, o->max); break;
      case kComboOption:
        printf("combo default %s", o->choices[o->get()]);
        for (int c = 0; c < 3 && o->choices[c]; c++) printf(" var %s", o->choices[c]);
        printf("\n");
        break;
      case kButtonOption: printf("button\n"); break;
      default: printf("string default <empty>\n"); break;
    }
  }
}

// A path set through a UCI or UCCI option, said as it is read: the book file is the one path.
static void SetUciPath(const EngineOption& option, const char* path) {
  if (SameWord(path, "<empty>")) path = "";
  if (option.getText != BookFile) {
    // Any other file: a refusal is said, as the option words it.
    const OptionResult result = option.setText(path);
    if (result == kOptionTooLong) printf("info string path too long: %s is unchanged\n", option.names[kUciProtocol]);
    if (result == kOptionBadValue && option.refusal) {
      printf("info string ");
      printf(option.refusal, path);
      printf("\n");
    }
    return;
  }
  if (option.setText(path) == kOptionTooLong) {
    printf("info string book path too long: the book file is unchanged\n");
    return;
  }
  // A file refused has been said by the book's reporter.
  if (*path && lastBookLoad == kBookLoaded) printf("info string book file %s: %d records\n", path, BookCount);
}

void SetUciOption(const EngineOption* option, const char* name, const char* value, UciDialect dialect) {
  if (!option) {
    printf("info string no option %s\n", name);
    return;
  }
  switch (option->kind) {
    case kCheckOption:
      option->set(SameWord(value, "true") ||
                  (dialect == kUcciDialect && (SameWord(value, "on") || SameWord(value, "1"))));
      break;
    case kButtonOption: option->set(1); break;
    case kFileOption: SetUciPath(*option, value); break;
    case kSpinOption:
    case kComboOption: {
      const OptionResult result = option->setText(value);
      if (result == kOptionBadValue && option->refusal) {
        printf("info string ");
        printf(option->refusal, value);
        printf("\n");
      }
      // Only threads are cut so, to the cores the engine may run on.
      if (result == kOptionCut) printf("info string %s %s cut to %d: the cores this engine may run on\n", name, value, option->get());
      break;
    }
    default: break;
  }
}

static void ListenWhileSearching(int wait);

// Perft's count, listening between the counts of its last three plies (a millisecond or so
// each) as a search does; once stopped it returns what it has counted.
static uint64_t ListeningPerft(BoardState& pos, int depth) {
  if (depth <= 3) return Perft(pos, depth);
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  uint64_t total = 0;
  for (int i = 0; i < n && !searchStop; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    total += ListeningPerft(pos, depth - 1);
    TakeBackMove(pos);
    if (depth == 4) ListenWhileSearching(0);
  }
  return total;
}

void PrintPerftDivide(int depth) {
  if (depth < 1) depth = 1;
  // Counted on a copy, so that the game (whose stack a trim would cut) is left untouched.
  static BoardState pos;
  pos = position;
  TrimRecords(pos);
  searchStop = kStopNone;
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  uint64_t total = 0;
  for (int i = 0; i < n; i++) {
    if (!PlayMove(pos, moves[i])) continue;
    uint64_t count = depth > 1 ? ListeningPerft(pos, depth - 1) : 1;
    TakeBackMove(pos);
    total += count;
    // A stopped count is not a move's whole count: it is said, without the total.
    if (searchStop) {
      printf("info string perft stopped: %llu move paths counted, no total\n", (unsigned long long)total);
      searchStop = kStopNone;
      DisarmSearchAbort();
      return;
    }
    printf("%s: %llu\n", WriteUciMove(moves[i]), (unsigned long long)count);
  }
  printf("\nNodes searched: %llu\n\n", (unsigned long long)total);
}

static UciDialect searchDialect;

// Whether a queued line starts with the word, as a whole word.
static bool LineIs(const char* line, const char* word) {
  while (IsBlank(*line)) line++;
  const size_t n = strlen(word);
  return !strncmp(line, word, n) && (IsBlank(line[n]) || !line[n]);
}

static bool LineIsBlank(const char* line) {
  while (IsBlank(*line)) line++;
  return !*line;
}

// What a line means to the listener of a running search.
enum ListenedLine : int {
  kLinePassedOver,  // blank, or "debug": nothing to do, while searching or not
  kLineIsReady,
  kLineStop,
  kLinePonderHit,
  kLineQuit,
  kLineGo,     // a search of its own: the "stop" and "ponderhit" behind it are its
  kLineWaits,  // anything else: it runs once "bestmove" is out
};

static ListenedLine ListenedLineOf(const char* line) {
  if (LineIsBlank(line) || LineIs(line, "debug")) return kLinePassedOver;
  if (LineIs(line, "isready")) return kLineIsReady;
  if (LineIs(line, "stop")) return kLineStop;
  if (LineIs(line, "ponderhit")) return kLinePonderHit;
  if (LineIs(line, "quit")) return kLineQuit;
  if (LineIs(line, "go")) return kLineGo;
  return kLineWaits;
}

// Acts on a line that must act at once: "isready" is answered; "stop" ends the running search
// with its move and "ponderhit" turns a pondering search into a timed one, unless a "go"
// waits before them (goWaits), whose they then are; "quit" ends the search with its move and
// is left for the loop, which ends the engine once the lines before it have run (each further
// search then ends at once). True when the line is taken out of the input.
static bool ActAtOnce(ListenedLine kind, bool goWaits) {
  switch (kind) {
    case kLineIsReady:
      printf("readyok\n");
      fflush(stdout);
      return true;
    case kLineStop:
      if (goWaits) return false;
      StopSearch(kStopAndPlay);
      return true;
    case kLinePonderHit:
      if (goWaits) return false;
      if (mainWorker.searchLimits.ponder) PonderHit();
      return true;
    case kLineQuit: StopSearch(kStopAndPlay); return false;
    default: return false;
  }
}

// Takes out the i-th waiting line with the pieces of it that follow (a long line comes in
// pieces).
static void DropWholeLine(int i) {
  bool continues;
  do {
    continues = QueuedLineContinues(i);
    DropQueuedLine(i);
  } while (continues && i < QueuedLines());
}

// The lines behind a full queue, looked at as the queue's are; lookGoWaits says whether a
// "go" waits before the line looked at.
static bool lookGoWaits;
static int LookBehindQueue(const char* text) {
  const ListenedLine kind = ListenedLineOf(text);
  if (kind == kLineGo) lookGoWaits = true;
  if (ActAtOnce(kind, lookGoWaits)) return 1;
  return kind == kLineQuit ? -1 : 0;
}

static void ReportCurrentMove();

// Reads what may come while the engine thinks, the whole queue and behind it, oldest first, so
// that nothing that must act at once is ever stuck behind a line that waits: "isready" is
// answered, "stop", "ponderhit" and "quit" act (see ActAtOnce). Any other command waits for the
// loop, which runs it once "bestmove" is out; during a search without an end of its own
// (infinite, pondering) it first ends the search with its move. Once the search is told to end,
// the lines behind are left to run in order after "bestmove". Waiting, this blocks until a
// line comes. The end of input ends the search with its move, whatever waits: no GUI is left
// to stop it.
static void ListenWhileSearching(int wait) {
  ReportCurrentMove();
  if (wait) {
    fflush(stdout);
    WaitForInput();
  } else {
    PollInput();
  }
  bool goWaits = false;
  // Once the search is told to end, the rest runs in order after its "bestmove".
  for (int i = 0; i < QueuedLines() && !searchStop;) {
    // The later pieces of a long line are no commands.
    if (i > 0 && QueuedLineContinues(i - 1)) {
      i++;
      continue;
    }
    const ListenedLine kind = ListenedLineOf(QueuedLine(i));
    if (kind == kLinePassedOver && i == 0) {
      DropWholeLine(0);
      continue;
    }
    if (ActAtOnce(kind, goWaits)) {
      DropWholeLine(i);
      continue;
    }
    if (kind == kLineQuit) return;
    if (kind == kLineGo) goWaits = true;
    if ((kind == kLineGo || kind == kLineWaits) && !SearchTimed()) {
      StopSearch(kStopAndPlay);
      return;
    }
    i++;
  }
  for (int verdict = 1; verdict > 0 && !searchStop;) {
    lookGoWaits = goWaits;
    verdict = LookPastQueue(LookBehindQueue);
  }
  if (InputEnded()) StopSearch(kStopAndPlay);
}

// The root move being searched, shown past the first second of a search as it changes (UCI's
// currmove and currmovenumber); the last one shown, and whether a search runs (perft listens too).
static Move currentMoveShown;
static bool goSearching;

static void ReportCurrentMove() {
  if (!goSearching || searchDialect != kUciDialect || !mainWorker.rootMoveNow || mainWorker.rootMoveNow == currentMoveShown ||
      SearchElapsed() < 1000)
    return;
  currentMoveShown = mainWorker.rootMoveNow;
  printf("info depth %d currmove %s currmovenumber %d\n", multiPvDepth ? multiPvDepth : mainWorker.rootDepth,
         WriteUciMove(mainWorker.rootMoveNow), mainWorker.rootMovesDone + 1);
  fflush(stdout);
}

// The last line reported of the running search (the best of several), repeated with the final
// counts once it ends.
static SearchReport lastReport;
static bool reportCame;

// One "info" line: the score and the line are left out when withLine is false.
static void PrintInfo(const SearchReport& r, bool withLine) {
  char score[48];
  if (searchDialect == kUciDialect)
    FormatUciScore(score, sizeof score, r.score);
  else
    FormatUcciScore(score, sizeof score, r.score);
  if (searchDialect == kUciDialect && uciShowWdl) {
    const WinChance c = WinChanceOfScore(r.score);
    const size_t n = strlen(score);
    snprintf(score + n, sizeof score - n, " wdl %d %d %d", c.win, c.draw, c.loss);
  }
  const uint32_t ms = r.elapsedMs;
  const uint64_t nps = uint64_t(r.nodes) * 1000 / (ms ? ms : 1);
  if (searchDialect == kUciDialect) {
    printf("info depth %d seldepth %d", r.depth, r.selDepth);
    if (withLine && r.multiPv) printf(" multipv %d", r.multiPv);
    if (withLine) printf(" score %s", score);
    printf(" nodes %lld nps %llu hashfull %d time %u", (long long)r.nodes, (unsigned long long)nps, TtHashfull(), ms);
  } else {
    printf("info depth %d", r.depth);
    if (withLine) printf(" score %s", score);
    printf(" time %u nodes %lld", ms, (long long)r.nodes);
  }
  if (withLine) {
    printf(" pv");
    for (int i = 0; i < r.pvLength; i++) printf(" %s", WriteUciMove(r.pv[i]));
  }
  printf("\n");
  fflush(stdout);
}

// One "info" line per iteration.
static void ReportIteration(const SearchReport& r) {
  if (r.multiPv <= 1) {
    lastReport = r;
    reportCame = true;
  }
  PrintInfo(r, true);
}

// The search's last line, with its final depth, nodes and time: a search stopped, cut by its
// nodes or its time ends on it as one that finished does, for GUIs and match tools that read
// the counts off the last line. The line is left out when the move played is not its first.
static void ReportSearchEnd() {
  if (!reportCame || mainWorker.rootDepth < 1) return;
  SearchReport r = lastReport;
  r.multiPv = lastReport.multiPv ? 1 : 0;
  r.nodes = mainWorker.nodeCount;
  r.elapsedMs = SearchElapsed();
  if (mainWorker.selDepth > r.selDepth) r.selDepth = mainWorker.selDepth;
  // The threads' vote chose a helper's move: its iteration is the line played.
  const SearchWorker& m = mainWorker;
  if ((r.pvLength == 0 || r.pv[0] != m.rootBestMove) && m.votedDepth && m.votedMove == m.rootBestMove &&
      m.votedPvLength > 0 && r.multiPv <= 1) {
    r.depth = m.votedDepth;
    r.score = m.votedScore;
    r.pvLength = m.votedPvLength;
    for (int i = 0; i < m.votedPvLength; i++) r.pv[i] = m.votedPv[i];
  }
  PrintInfo(r, r.pvLength > 0 && r.pv[0] == mainWorker.rootBestMove);
}

// Bans, for the search about to run, the moves not in a searchmoves list (when one was given)
// and the moves of "banmoves". Moves of either list that are not legal here are passed over; a
// ban that would leave no legal move bans nothing, as it says, so that a move is still played.
static void Exclude(Move mv) {
  for (int i = 0; i < excludedMoveCount; i++)
    if (excludedMoves[i] == mv) return;
  if (excludedMoveCount < kMaxMoves) excludedMoves[excludedMoveCount++] = mv;
}

static void SetExcludedMoves(const GoParams& go) {
  excludedMoveCount = 0;
  for (int i = 0; i < bannedMoveCount; i++) Exclude(bannedMoves[i]);
  int moves[kMaxMoves];
  const int n = ListLegalMoves(position, moves);
  for (int i = 0; i < n && go.searchMoveCount; i++) {
    bool listed = false;
    for (int j = 0; j < go.searchMoveCount; j++) listed |= go.searchMoves[j] == moves[i];
    if (!listed) Exclude(moves[i]);
  }
  int left = 0;
  for (int i = 0; i < n; i++) left += !Excluded(moves[i]);
  if (n == 0 || left > 0) return;
  excludedMoveCount = 0;
  printf(go.searchMoveCount ? "info string searchmoves names no legal move: every move is searched\n"
                            : "info string banmoves leave no legal move: every move is searched\n");
}

void RunGoSearch(const GoParams& go, UciDialect dialect) {
  const MoveTimes budget = BudgetOfGo(go);
  moveTimeLimit = budget.softMs;
  moveAbortLimit = budget.hardMs;
  mainWorker.nodeCount = 0;
  ResetSearchLimits();
  if (go.depth > 0 && go.depth < kMaxPly) mainWorker.searchLimits.depth = go.depth;
  if (go.nodes > 0) mainWorker.searchLimits.nodes = go.nodes;
  mainWorker.searchLimits.infinite = go.infinite;
  mainWorker.searchLimits.ponder = go.ponder;
  mainWorker.searchLimits.mate = go.mate;
  SetExcludedMoves(go);
  searchDialect = dialect;
  const SearchReporter savedReporter = searchReporter;
  searchReporter = ReportIteration;
  searchListener = ListenWhileSearching;
  reportCame = false;
  currentMoveShown = 0;
  goSearching = true;
  const int result = Think(0);
  goSearching = false;
  searchListener = nullptr;
  searchReporter = savedReporter;
  excludedMoveCount = 0;
  ResetSearchLimits();
  if (result != kThinkMoved) {
    // The side to move has lost: mated, or stalemated, which loses in xiangqi too.
    printf(dialect == kUciDialect ? "info depth 0 score mate 0\nbestmove (none)\n" : "info depth 0 score -10000\nnobestmove\n");
    return;
  }
  ReportSearchEnd();
  // A book move is played unsearched: no root move was counted.
  if (rootMoveTotal == 0) printf("info string book move\n");
  printf("bestmove %s", WriteUciMove(mainWorker.rootBestMove));
  // A searched move names the reply its style expects: from its line, and in the full style,
  // where the line stops, from the table, the book or the board.
  Move reply = SearchLineReply();
  if (mainWorker.rootDepth > 0) {
    PlayMove(position, mainWorker.rootBestMove);
    reply = StyleOfSearch().ponderReply();
    TakeBackMove(position);
  }
  if (reply) printf(" ponder %s", WriteUciMove(reply));
  printf("\n");
  fflush(stdout);
  ClearTableBetweenMoves();
}
