// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings a GUI can change, the same whichever protocol sets them, and the one table of
// them that every front end lists and looks names up in. Every setter takes effect at once for
// the next search; none may be called while a search runs, except SetPonderEnabled.

// Ranks as the GUI numbers them in move text (UCI's RanksFromOne): 0 for 0..9 ("h2e2", the
// engine's own), 1 for 1..10 ("h3e3", "h10g8"), as multi-variant GUIs write them.
extern int uciRankBase;
// UCI's info lines carry "wdl W D L" after the score (its UCI_ShowWDL option, off by default).
extern int uciShowWdl;
// UCCI's go times are in milliseconds rather than seconds (its usemillisec option).
extern int ucciMillisec;
// What UCCI's newgame button does: its front end sets it (a new game on the start position).
extern void (*newGameAction)();

// Book moves are played (the default) or not.
void SetBookEnabled(int on);
int BookEnabled();
// The book file read at every engine reset from now on, and read at once; "" goes back to the
// usual place. False (nothing changed) for a path too long to keep.
bool SetBookFile(const char* path);
// The book file set, "" when none is.
const char* BookFile();
// Sizes the transposition table to the largest power of two entries that fits in megabytes
// MB (1 MB to 64 GB, a size beyond taken as the nearer end); the default is 16 MB. A table
// larger than the machine's memory, or one the system refuses, leaves the table as it was.
// Returns the size in MB.
constexpr int kMaxHashMegabytes = 65536;
int SetHashMegabytes(int megabytes);
int HashMegabytes();
// The table is kept from one move to the next (1) or cleared before each search (0, the
// default); either way ClearHash empties it now.
void SetTableKept(int on);
int TableKept();
void ClearHash();
// Thinking on the opponent's time after the engine's move (off by default).
void SetPonderEnabled(int on);
int PonderEnabled();
// The search style set, kStyleClassic or kStyleFull; the search plays Classic while the
// strength is limited (SetStrengthLimited), whatever is set.
void SetStyle(int style);
int Style();
// The style the command line gives (--style), which every front end then keeps.
void SetCommandLineStyle(int style);
// A front end's own start style: xboard starts in Classic, UCI and UCCI in Full, unless the
// command line gave one.
void StartInStyle(int protocolStyle);
// The name the engine gives itself to the GUI: "Quorvex 0.6", and "Quorvex 0.6 Full" in the full
// style, so that a GUI's lists and game records tell the two apart.
const char* EngineName();
// Reads "Classic" or "Full" (any case) into style; false for anything else.
bool ParseStyle(const char* text, int& style);
// The skill level, 0 (weakest) to 20 (the full engine, the default).
void SetSkill(int level);
int Skill();
// Reads a whole number into level, clamped to 0..20 as a spin box would; false (level untouched)
// for anything that is not a number.
bool ParseSkill(const char* text, int& level);
// Play at a strength in Elo (off by default): the skill level whose measured Elo is the nearest
// at or below the one set (kEloMin..kEloMax, default kEloMax) instead of the level set, in the
// classic style the levels were measured in.
void SetStrengthLimited(int on);
int StrengthLimited();
void SetElo(int elo);
int Elo();
// Lines each search shows, 1 (the default) to 64.
void SetMultiPv(int lines);
int MultiPv();
// Threads of a full-style search (1, the default, up to the machine's cores, at most 64); the
// classic style searches on one whatever this says.
// Returns the count taken: at most the cores the engine may run on.
int SetThreads(int count);
int Threads();

// The lag the GUI may add to each move, in milliseconds (0 to 5000, default 30), which the full
// style's time manager leaves free.
void SetMoveOverhead(int ms);
int MoveOverhead();
// Moves a side without a capture after which the full style's search scores a draw, 0 for no
// limit (kDefaultRuleMoves unless set; up to kMaxRuleMoves).
void SetRuleMoves(int moves);
int RuleMoves();
constexpr int kMaxRuleMoves = 999;

// The protocols, as the option table names its columns.
enum Protocol : int { kXboardProtocol, kUciProtocol, kUcciProtocol, kProtocolCount };

enum OptionKind : int {
  kCheckOption,   // on or off: get and set take 1 or 0
  kSpinOption,    // a whole number from min to max: get, and setText the GUI's text
  kComboOption,   // one of choices: get gives its index, setText takes its text
  kButtonOption,  // an action: set(1) does it
  kFileOption,    // a path: getText, setText
  kIgnoredOption, // a name GUIs send that means nothing here: accepted, nothing done
};

// What became of a value set as text.
enum OptionResult : int {
  kOptionSet,       // taken (a spin's number clamped to its range)
  kOptionBadValue,  // not one the option takes: nothing changed
  kOptionTooLong,   // a path too long to keep: nothing changed
  kOptionCut,       // taken, but less than asked (threads beyond the usable cores): said
};

// One option. A protocol that lacks it has no name for it; a name may list other names the
// protocol's GUIs send for the same option after a '|', the first is the one listed. Each
// protocol lists its options in the order of `listed` (from 1), and 0 there accepts the name
// without listing it. UCI and UCCI list a check with its start value, a spin or combo with the
// value in force (the GUI's start-up value); xboard lists every value in force.
struct EngineOption {
  const char* names[kProtocolCount];
  int listed[kProtocolCount];
  OptionKind kind;
  int startValue;  // a check's, as UCI and UCCI list it
  int min, max;    // a spin's range
  const char* choices[3];  // a combo's values, null after the last
  // UCI's and UCCI's "info string" for a value refused, a printf format given the value.
  const char* refusal;
  int (*get)();
  void (*set)(int);
  OptionResult (*setText)(const char*);
  const char* (*getText)();
};

// The option protocol p calls name (its first length characters; exactly, for xboard, in any
// case for UCI and UCCI), or null when there is none.
const EngineOption* FindOption(Protocol p, const char* name, int length);
// The options protocol p lists, in its order: the place'th (from 0), null past the last.
const EngineOption* ListedOption(Protocol p, int place);
// How long the name protocol p lists an option by is: its names up to the first '|'.
int ListedNameLength(const EngineOption& option, Protocol p);
