// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the UCI and UCCI front ends share: their notation (FEN letters r n b a k c p, ranks 0..9
// or, in UCI on request, 1..10), the "position" command, the "go" parameters and the time they
// give a search, and the score as the report lines write it.
#include <climits>
#include <cstdint>

#include "board/move.h"
#include "protocol/engine_state.h"
#include "protocol/options.h"

// Splits line into blank-separated tokens in place; returns how many, at most max.
int SplitTokens(char* line, char** tokens, int max);
// Compares a token with a word, ignoring case (option names and values are not case-sensitive).
bool SameWord(const char* token, const char* word);

// The move a token writes in the GUI's numbering, or 0 when the token is no move text.
Move ReadUciMove(const char* token);
// The move in the GUI's numbering, in a static buffer that the next call overwrites.
const char* WriteUciMove(Move mv);

// Sets up the position that tokens (the words after "position", or after Cyclone's "fen")
// describe: "startpos" or "fen BOARD [SIDE [fields...]]", then optionally "moves M1 M2 ...".
// The side is w or r for red, b for black. A bad FEN leaves the position as it was; an illegal
// move, or one past the longest game kept, keeps the game up to the move before it. Either is
// reported in an "info string" line.
// Returns false on such an error.
bool SetUpUciPosition(char** tokens, int count);
// "banmoves M1 M2 ...": the searches of the position set up last must not play these moves; the
// next "position" lifts the ban.
void BanRootMoves(char** tokens, int count);

// A "go" command's limits; kNoTime, or a zero count, is one the GUI did not give.
constexpr int64_t kNoTime = INT64_MIN;
struct GoParams {
  int64_t timeLeftMs;   // the engine's own clock
  int64_t incrementMs;  // the engine's increment per move
  int movesToGo;
  int64_t moveTimeMs;  // exactly this long
  int depth;
  int64_t nodes;
  int mate;       // UCI's "mate N": a mate in N moves or fewer is searched for
  bool infinite;  // until "stop"
  bool ponder;    // on the opponent's time, until "ponderhit" or "stop"
  bool perft;     // count move paths to depth instead of searching
  int searchMoveCount;  // UCI's searchmoves: only these root moves, when there are any
  Move searchMoves[128];
};
// Reads UCI's go tokens (the words after "go"): times in milliseconds, the side to move's own
// clock chosen from wtime/btime and winc/binc; "mate N" searches 2N plies deep. Unknown tokens
// are skipped.
void ReadUciGo(char** tokens, int count, GoParams& go);
// Reads UCCI's: time, increment and movetime in seconds, or milliseconds when millis is set;
// "time" is the engine's own clock, the opponent's fields are read and not used.
void ReadUcciGo(char** tokens, int count, bool millis, GoParams& go);

// The time a search of go may take, as the style in force budgets it (its record's moveTimes, search/style.h): the
// engine's clock, a missing "movestogo" counting as a whole game in one period, and "movetime"
// as the move's own time. Without any time, both are UINT32_MAX.
MoveTimes BudgetOfGo(const GoParams& go);

// Centipawns per unit of the evaluation: a pawn across the river is worth about 25 units, a
// rook 206, so four units a centipawn puts the pawn near 100 (the xboard post line uses the same
// factor).
constexpr int kCentipawnsPerUnit = 4;
// The score as UCI writes it after "score": "cp X", or "mate N" (moves, negative when the engine
// is mated).
void FormatUciScore(char* buf, int size, int score);
// The score as UCCI writes it: centipawns, or for a mate 10000 less the plies to it (negative
// when the engine is mated).
void FormatUcciScore(char* buf, int size, int score);

// Lines: a "position" line carries the whole game, far more than the xboard loop's 256 bytes.
constexpr int kUciLineSize = 1 << 16;
constexpr int kUciMaxTokens = kUciLineSize / 2;
// Flushes standard output, so every answer is out before the engine waits, and reads one
// command line into line (size bytes); a longer line is cut, its rest dropped and
// said in an "info string" line. False at the end of input.
bool ReadUciLine(char* line, int size);

// The two dialects the front ends speak.
enum UciDialect : int { kUciDialect, kUcciDialect };

// Start-up for both front ends: interrupt ignored, the engine state at its start values, the
// book read without the xboard loop's report line.
void StartUciEngine();
// "ucinewgame": the start position and fresh search tables.
void StartNewUciGame();

struct EngineOption;
// The options the dialect lists, as "option name NAME type ..." (UCCI: "option NAME type ...")
// lines in its order.
void PrintUciOptions(UciDialect dialect);
// Sets the option the dialect calls name (null: none, which is said) to value: a check is on
// for "true" (UCCI: also "on" or "1"), a path "<empty>" is the usual place and is read at once.
// A refused value is said in an "info string" line.
void SetUciOption(const EngineOption* option, const char* name, const char* value, UciDialect dialect);

// "go perft N": every root move with its count of paths N plies deep, then their total. It
// listens as a search does: "isready" is answered, "stop", "quit" or the end of input end it;
// stopped, it says so in an "info string" line after the moves it finished, with no total.
void PrintPerftDivide(int depth);

// Searches the position for go and answers as the dialect does: "info" lines per iteration,
// then "bestmove M [ponder P]"; with no legal move UCI's "info depth 0 score mate 0" and
// "bestmove (none)", or UCCI's "info depth 0 score -10000" and "nobestmove". The position is left as it was. While it thinks,
// "isready" is answered, "stop" ends the search with its move, "ponderhit" turns a pondering
// search into a timed one (its time so far counting); other lines run after it, and "quit" or
// a line that comes while an infinite or pondering search runs ends the search with its move.
// Lines that wait never hide those behind them, and the end of input ends the search with its
// move too. A search without an end of its own prints "bestmove" only once stopped.
void RunGoSearch(const GoParams& go, UciDialect dialect);
