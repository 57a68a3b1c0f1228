// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/options.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_file.h"
#include "search/full/nnue/net.h"
#include "search/multipv.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/skill.h"
#include "search/strength.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/transposition.h"

int uciRankBase;
int uciShowWdl;
int ucciMillisec;
void (*newGameAction)();

static int ponderEnabled;

void SetBookEnabled(int on) { bookMovesEnabled = on != 0; }
int BookEnabled() { return bookMovesEnabled; }

bool SetBookFile(const char* path) {
  if (!SetBookPath(path)) return false;
  LoadBook();
  return true;
}
const char* BookFile() { return BookPathSet(); }

int SetHashMegabytes(int megabytes) {
  const int size = TtResize(megabytes);
  NoteTableCleared();
  return size;
}
int HashMegabytes() { return TtMegabytes(); }

void SetTableKept(int on) { tableKept = on != 0; }
int TableKept() { return tableKept; }
void ClearHash() {
  TtClear();
  NoteTableCleared();
}

void SetPonderEnabled(int on) { ponderEnabled = on != 0; }
int PonderEnabled() { return ponderEnabled; }

// The style set, and whether the command line gave it. The search plays Classic while the
// strength is limited: the Elo table was measured with it, so an Elo means the same whatever
// the style set.
static int styleSet = kStyleClassic;
static bool styleFromCommandLine;
static int strengthLimited;
static void ApplyStyle() { searchStyle = strengthLimited ? kStyleClassic : styleSet; }

void SetStyle(int style) {
  styleSet = style == kStyleFull ? kStyleFull : kStyleClassic;
  ApplyStyle();
}
int Style() { return styleSet; }

void SetCommandLineStyle(int style) {
  SetStyle(style);
  styleFromCommandLine = true;
}

void StartInStyle(int protocolStyle) {
  if (!styleFromCommandLine) SetStyle(protocolStyle);
}

const char* EngineName() { return StyleRecord(styleSet).engineName; }

bool ParseStyle(const char* text, int& style) {
  if (!strcasecmp(text, "Classic")) {
    style = kStyleClassic;
  } else if (!strcasecmp(text, "Full")) {
    style = kStyleFull;
  } else {
    return false;
  }
  return true;
}

void SetMoveOverhead(int ms) { moveOverheadMs = ms < 0 ? 0 : ms > kMaxMoveOverheadMs ? kMaxMoveOverheadMs : ms; }
int MoveOverhead() { return moveOverheadMs; }

// The level set, and the strength asked for in Elo; the search plays the level the Elo maps to
// while the strength is limited, else the level set.
static int skillSet = kSkillMax;
static int eloWanted = kEloMax;
static void ApplyStrength() { SetSkillLevel(strengthLimited ? SkillForElo(eloWanted) : skillSet); }

void SetSkill(int level) {
  skillSet = level < 0 ? 0 : level > kSkillMax ? kSkillMax : level;
  ApplyStrength();
}
int Skill() { return skillSet; }

void SetStrengthLimited(int on) {
  strengthLimited = on != 0;
  ApplyStrength();
  ApplyStyle();
}
int StrengthLimited() { return strengthLimited; }
void SetElo(int elo) {
  eloWanted = elo < kEloMin ? kEloMin : elo > kEloMax ? kEloMax : elo;
  ApplyStrength();
}
int Elo() { return eloWanted; }

void SetMultiPv(int lines) { SetMultiPvLines(lines); }
int MultiPv() { return multiPvLines; }

// Reads a whole number into value, clamped to min..max as a spin box would; false (value
// untouched) for anything that is not a number.
static bool ParseClamped(const char* text, int min, int max, int& value) {
  char* end;
  errno = 0;
  const long n = strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
  if (*end) return false;
  // A number too long for a long is still beyond one end of the range.
  value = errno == ERANGE ? (n < 0 ? min : max) : n < min ? min : n > max ? max : int(n);
  return true;
}

int SetThreads(int count) { return SetSearchThreads(count); }
int Threads() { return SearchThreads(); }

bool ParseSkill(const char* text, int& level) { return ParseClamped(text, 0, kSkillMax, level); }

void SetRuleMoves(int moves) { searchRuleMoves = moves < 0 ? 0 : moves > kMaxRuleMoves ? kMaxRuleMoves : moves; }
int RuleMoves() { return searchRuleMoves; }

// The setters the table calls, for values given as text or for options that are only an action.
static OptionResult SetHashText(const char* text) {
  // Leading digits, as a GUI's number box sends them; anything else leaves the size as it was,
  // unsaid as always.
  int64_t mb = 0;
  if (*text < '0' || *text > '9') return kOptionSet;
  for (; *text >= '0' && *text <= '9'; text++)
    if (mb < INT64_MAX / 100) mb = mb * 10 + (*text - '0');
  const int megabytes = mb > 1 << 20 ? 1 << 20 : int(mb);
  return SetHashMegabytes(megabytes) == TtSizeFor(megabytes) ? kOptionSet : kOptionBadValue;
}
static void ClearHashNow(int) { ClearHash(); }
static OptionResult SetBookFileText(const char* path) { return SetBookFile(path) ? kOptionSet : kOptionTooLong; }
// The net file set by option, "" for the built-in net.
static char netFile[4096];
static const char* NetFile() { return netFile; }
static OptionResult SetNetFileText(const char* path) {
  if (!*path) {
    ResetNet();
    netFile[0] = 0;
    return kOptionSet;
  }
  if (strlen(path) >= sizeof netFile) return kOptionTooLong;
  // A file that is not a net of ours leaves the net in use as it was.
  if (!LoadNetFile(path)) return kOptionBadValue;
  snprintf(netFile, sizeof netFile, "%s", path);
  return kOptionSet;
}
static int Variant() { return 0; }
static OptionResult SetVariantText(const char* text) { return strcasecmp(text, "xiangqi") ? kOptionBadValue : kOptionSet; }
static int RanksFromOne() { return uciRankBase; }
static void SetRanksFromOne(int on) { uciRankBase = on ? 1 : 0; }
static int ShowWdl() { return uciShowWdl; }
static void SetShowWdl(int on) { uciShowWdl = on != 0; }
static int Millisec() { return ucciMillisec; }
static void SetMillisec(int on) { ucciMillisec = on != 0; }
static void StartNewGameNow(int) {
  if (newGameAction) newGameAction();
}
static OptionResult SetStyleText(const char* text) {
  int style;
  if (!ParseStyle(text, style)) return kOptionBadValue;
  SetStyle(style);
  return kOptionSet;
}
static OptionResult SetMoveOverheadText(const char* text) {
  int ms;
  if (!ParseClamped(text, 0, kMaxMoveOverheadMs, ms)) return kOptionBadValue;
  SetMoveOverhead(ms);
  return kOptionSet;
}
static OptionResult SetThreadsText(const char* text) {
  // Cut again by SetThreads to the cores the engine may run on, which the front end says.
  int n;
  if (!ParseClamped(text, 1, kMaxSearchThreads, n)) return kOptionBadValue;
  return SetThreads(n) < n ? kOptionCut : kOptionSet;
}
static OptionResult SetMultiPvText(const char* text) {
  int n;
  if (!ParseClamped(text, 1, kMaxMultiPv, n)) return kOptionBadValue;
  SetMultiPv(n);
  return kOptionSet;
}
static OptionResult SetEloText(const char* text) {
  int n;
  if (!ParseClamped(text, kEloMin, kEloMax, n)) return kOptionBadValue;
  SetElo(n);
  return kOptionSet;
}
static OptionResult SetSkillText(const char* text) {
  int level;
  if (!ParseSkill(text, level)) return kOptionBadValue;
  SetSkill(level);
  return kOptionSet;
}
static OptionResult SetRuleMovesText(const char* text) {
  int moves;
  if (!ParseClamped(text, 0, kMaxRuleMoves, moves)) return kOptionBadValue;
  SetRuleMoves(moves);
  return kOptionSet;
}

// Every option of every protocol, one row each. To add one: a row here, its place in each
// protocol's list (renumbering those after it), and its getter and setter above.
// clang-format off
static constexpr EngineOption kOptions[] = {
  // names: xboard, UCI, UCCI           listed  kind            start min max  choices                refusal
  {{nullptr, "Hash", "hashsize|Hash"},  {0, 1, 4},  kSpinOption,   0, 1, kMaxHashMegabytes, {},
   "no table of %s MB: the machine has not the memory; the table is unchanged",
   HashMegabytes, nullptr, SetHashText, nullptr},
  {{"Clear table", "Clear Hash", nullptr}, {4, 2, 0}, kButtonOption, 0, 0, 0, {},                  nullptr,
   nullptr, ClearHashNow, nullptr, nullptr},
  {{"Keep table between moves", "Keep Hash", "keephash"}, {3, 3, 5}, kCheckOption, 0, 0, 1, {},    nullptr,
   TableKept, SetTableKept, nullptr, nullptr},
  {{nullptr, "Ponder", "ponder"},       {0, 4, 6},  kCheckOption,  0, 0, 1,    {},                    nullptr,
   PonderEnabled, SetPonderEnabled, nullptr, nullptr},
  {{"Use book", "OwnBook", "usebook"},  {1, 5, 2},  kCheckOption,  1, 0, 1,    {},                    nullptr,
   BookEnabled, SetBookEnabled, nullptr, nullptr},
  {{"Book file", "BookFile", "bookfiles"}, {2, 6, 3}, kFileOption, 0, 0, 0,    {},                    nullptr,
   nullptr, nullptr, SetBookFileText, BookFile},
  {{nullptr, "UCI_Variant", nullptr},   {0, 7, 0},  kComboOption,  0, 0, 0,    {"xiangqi"},           "only xiangqi is played",
   Variant, nullptr, SetVariantText, nullptr},
  {{nullptr, "RanksFromOne", nullptr},  {0, 8, 0},  kCheckOption,  0, 0, 1,    {},                    nullptr,
   RanksFromOne, SetRanksFromOne, nullptr, nullptr},
  {{"Style", "Style", "style"},         {5, 9, 8},  kComboOption,  0, 0, 0,    {"Classic", "Full"},   "no style %s",
   Style, nullptr, SetStyleText, nullptr},
  {{"Skill", "Skill", "skill"},         {6, 10, 9}, kSpinOption,   0, 0, 20,   {},                    "no skill %s",
   Skill, nullptr, SetSkillText, nullptr},
  {{nullptr, nullptr, "usemillisec"},   {0, 0, 1},  kCheckOption,  0, 0, 1,    {},                    nullptr,
   Millisec, SetMillisec, nullptr, nullptr},
  {{nullptr, nullptr, "newgame"},       {0, 0, 7},  kButtonOption, 0, 0, 0,    {},                    nullptr,
   nullptr, StartNewGameNow, nullptr, nullptr},
  // Threads for the full style (the classic one searches on one); listed up to 1024, used up to
  // the cores the engine may run on, so that the list is the same on every machine. xboard
  // sends "cores".
  {{nullptr, "Threads", "threads|Threads"}, {0, 11, 10}, kSpinOption, 0, 1, kMaxSearchThreads, {}, "no thread count %s",
   Threads, nullptr, SetThreadsText, nullptr},
  // Lines each search shows (analysis above all), in either style.
  {{"MultiPV", "MultiPV", "multipv"},   {7, 12, 11}, kSpinOption,  0, 1, kMaxMultiPv, {},            "no line count %s",
   MultiPv, nullptr, SetMultiPvText, nullptr},
  // A strength in Elo instead of a skill level, while limited (a level's Elo is measured).
  {{"Limit strength", "UCI_LimitStrength", "limitstrength"}, {8, 13, 12}, kCheckOption, 0, 0, 1, {}, nullptr,
   StrengthLimited, SetStrengthLimited, nullptr, nullptr},
  {{"Elo", "UCI_Elo", "elo"},           {9, 14, 13}, kSpinOption,  0, kEloMin, kEloMax, {},        "no Elo %s",
   Elo, nullptr, SetEloText, nullptr},
  // Milliseconds the GUI and the pipe may take to pass a move on, kept out of every move's time.
  {{"Move Overhead", "Move Overhead", "moveoverhead"}, {10, 15, 14}, kSpinOption, 0, 0, kMaxMoveOverheadMs, {}, "no move overhead %s",
   MoveOverhead, nullptr, SetMoveOverheadText, nullptr},
  // Another evaluation net for the full style; empty for the one built in.
  {{"EvalFile", "EvalFile", "evalfile"}, {11, 16, 15}, kFileOption, 0, 0, 0,    {},                    "net file %s refused: not a net this engine reads; the net in use stays",
   nullptr, nullptr, SetNetFileText, NetFile},
  {{"Rule moves", "RuleMoves", "rulemoves"}, {12, 17, 16}, kSpinOption, 0, 0, kMaxRuleMoves, {},       "no move limit %s",
   RuleMoves, nullptr, SetRuleMovesText, nullptr},
  // The chances of a win, a draw and a loss beside every score of the info lines.
  {{nullptr, "UCI_ShowWDL", nullptr},   {0, 18, 0}, kCheckOption,  0, 0, 1,    {},                    nullptr,
   ShowWdl, SetShowWdl, nullptr, nullptr},
  // A name UCCI adapters pass on from UCI: the engine plays xiangqi.
  {{nullptr, nullptr, "UCI_Variant"},   {0, 0, 0},  kIgnoredOption, 0, 0, 0,   {},                    nullptr,
   nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

constexpr int kOptionCount = int(sizeof kOptions / sizeof *kOptions);

// True when each protocol's places are 1..N, each once, and only options it names have one, so
// that no row is hidden behind another or left out of a list by a slip in its numbers.
static constexpr bool PlacesFormLists() {
  for (int p = 0; p < kProtocolCount; p++) {
    int count = 0;
    for (const EngineOption& o : kOptions) {
      if (o.listed[p] && !o.names[p]) return false;
      count += o.listed[p] > 0;
    }
    for (int place = 1; place <= count; place++) {
      int holders = 0;
      for (const EngineOption& o : kOptions) holders += o.listed[p] == place;
      if (holders != 1) return false;
    }
  }
  return kOptionCount > 0;
}
static_assert(PlacesFormLists(), "each protocol lists its options at places 1..N, one each");

// Whether one of the '|'-parted names is the first length characters of name.
static bool NamedBy(const char* names, const char* name, int length, bool anyCase) {
  while (names) {
    const char* bar = strchr(names, '|');
    const int n = bar ? int(bar - names) : int(strlen(names));
    if (n == length && !(anyCase ? strncasecmp(names, name, size_t(n)) : strncmp(names, name, size_t(n)))) return true;
    names = bar ? bar + 1 : nullptr;
  }
  return false;
}

const EngineOption* FindOption(Protocol p, const char* name, int length) {
  for (const EngineOption& o : kOptions)
    if (NamedBy(o.names[p], name, length, p != kXboardProtocol)) return &o;
  return nullptr;
}

const EngineOption* ListedOption(Protocol p, int place) {
  for (const EngineOption& o : kOptions)
    if (o.names[p] && o.listed[p] == place + 1) return &o;
  return nullptr;
}

int ListedNameLength(const EngineOption& option, Protocol p) {
  const char* bar = strchr(option.names[p], '|');
  return bar ? int(bar - option.names[p]) : int(strlen(option.names[p]));
}
