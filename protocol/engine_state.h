// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine as every front end sees it: the game on the global position, whose turn it is,
// which colour the engine plays, the clock, and the operations a protocol's commands map onto.
// The xboard loop (command_loop) is one thin parser over this; other protocols share it. Only
// the functions here change this state: the rest of the engine reads it through const
// references.
#include <cstdint>

#include "board/move.h"

// Colours as the GUI names them; white is red, who moves first.
enum : int { kNoColour = 0, kRedColour = 1, kBlackColour = 2 };
inline int OtherColour(int colour) { return kRedColour + kBlackColour - colour; }

// Whose turn it is (kRedColour or kBlackColour), and the colour the engine plays (kNoColour:
// force mode, the engine only follows the game).
extern const int& turnColour;
extern const int& engineColour;

// Times in milliseconds, all kept within kClockLimitMs either way.
struct GameClock {
  int movesPerPeriod;  // moves in a period of baseTimeMs; 0 or less: the game is one period
  int baseTimeMs;
  int incrementMs;  // added after every move
  int movesToGo;    // in the current period
  int timeLeftMs;   // may be overdrawn (negative)
};
extern const GameClock& gameClock;

// Times are kept within this many milliseconds (about eleven days) either way, so that no clock
// arithmetic can overflow an int.
constexpr int64_t kClockLimitMs = 1000000000;
// ms kept within kClockLimitMs either way.
int ClampMs(int64_t ms);

// Time for one move: half of what is left until the end of the period (time left plus the
// increments to come), shared over the moves to go plus 7. 0 when nothing is left (the
// increments to come are not there to spend), so that an empty or overdrawn clock makes the
// engine move after its first iteration.
int MoveBudget(int movesToGo, int timeLeftMs, int incrementMs);
// However long an iteration runs, the search is cut at half the time left; with nothing left,
// after kEmptyClockAbortMs.
constexpr uint32_t kEmptyClockAbortMs = 10;
uint32_t AbortLimit(int timeLeftMs);
// The full style's time for one move, in milliseconds: no new iteration starts past softMs
// (which the search stretches when its best move wavers or its score falls, and shrinks when the
// move stays put), and the search is cut at hardMs. Both stay inside the time left less a margin
// for the GUI's lag and never take more than a part of it, so a move is never late. Without a
// count of moves to go the game is guessed to last kGuessedMovesLeft more moves. A move with a
// time of its own (st, movetime, one move a period) gets soft equal to hard: it uses its time,
// since what it saves is not kept.
struct MoveTimes {
  uint32_t softMs;
  uint32_t hardMs;
};
// The GUI's lag a move is allowed (the option Move Overhead, 0 to 5000 ms): the full style's
// time manager keeps it free before every move's end.
constexpr int kMoveOverheadMs = 30;
constexpr int kMaxMoveOverheadMs = 5000;
extern int moveOverheadMs;
constexpr int kGuessedMovesLeft = 30;
// The least hard limit while the clock affords it (5 ms once it does not).
constexpr int kLeastMoveMs = 20;
MoveTimes FullMoveTimes(int movesToGo, int timeLeftMs, int incrementMs, bool ownTime);
// What a move's time is asked as: a clock, a time of its own, either or neither.
struct TimeAsked {
  bool clock;       // the next four are given
  int movesToGo;    // in the period; 0 or less: the game is one period
  int timeLeftMs;
  int incrementMs;
  bool ownPeriod;   // the move is a period of its own (xboard's st)
  int moveTimeMs;   // at most this long (UCI's movetime); -1: no such time
};
// The one place where the style in force chooses its time manager. Classic budgets the clock
// with MoveBudget and AbortLimit, and a time of the move's own caps both. Full takes
// FullMoveTimes of the clock, and a time of the move's own less the Move Overhead (the search's
// cut margin taken out of it), which then caps the clock's hard limit and is its soft limit too.
MoveTimes StyleMoveTimes(const TimeAsked& asked);
// Charges a move that took elapsedMs to the clock and moves on to the next period after its last
// move.
void ChargeClock(GameClock& clock, uint32_t elapsedMs);

// A new time control, with its first period started: moves per period, the period's time and
// the increment.
void SetTimeControl(int movesPerPeriod, int64_t baseMs, int64_t incrementMs);
// The time left on the engine's clock, as the GUI reports it.
void SetTimeLeft(int64_t ms);
// The whole clock as given, its times kept within kClockLimitMs: for tools that hold the clock
// where they need it.
void SetClock(const GameClock& clock);

// Every reset (start-up, new game, set-up) reseeds the random generator, rebuilds the key tables
// and reloads the book.
//
// Start-up values: the start position, red to move, force mode, 40 moves in 5 minutes, no post
// lines.
void StartEngineState();
// A new game from the start position: red to move, the engine playing black, the clock at the
// start of its first period.
void NewGame();
// Sets up FEN text as the game, its side to move to move, in force mode. Returns
// ReadPlayableFen's result; on an error (a board no game reaches included) nothing changes.
int SetUpGame(const char* fen);
// Sets up FEN text as the position of a UCI or UCCI game, or the start position when fen is
// null: its side to move is to move, the engine only follows the game, and unlike SetUpGame
// nothing is reset. Returns ReadPlayableFen's result (0 for the start position); on an error
// nothing changes.
int StartGameAt(const char* fen);
// Who is to move and which colour the engine plays. Where the board has the other side to move
// the turn is passed on it: a null move in the game's records, so that its key, repetitions
// and take-backs follow (passing back takes the pass back). Returns null, or why nothing
// changed: passing in check, or no room in the game.
const char* SetColours(int turn, int engine);
// The engine follows the game without playing.
void EnterForceMode();
// The engine plays the colour to move, from a fresh period count.
void EnginePlaysTurn();
// True when the engine has to move now.
inline bool EngineToMove() { return turnColour == engineColour; }

// Makes the opponent's move and passes the turn; false, with nothing changed, when it is not a
// legal move. The caller checks GameIsFull (board/game.h) first.
bool ApplyOpponentMove(Move mv);
// Takes back count game moves, each with the passed turns after it, or none and false when the
// game has fewer; the side then to move is to move.
bool TakeBackMoves(int count);

// Sets moveTimeLimit and moveAbortLimit for one move on this clock, as the style budgets it.
void BudgetMove(const GameClock& clock);

enum TurnOutcome : int {
  kTurnMoved,     // the move is made, the turn passed and the clock charged
  kTurnResigned,  // the side to move has no legal move
  kTurnGameFull,  // the game has no room for another move: nothing was searched
  kTurnDropped,   // the search's listener dropped it: nothing changed
};
struct TurnReport {
  TurnOutcome outcome;
  const char* moveText;  // the move made (MoveToText's buffer) when moved, else null
};
// The engine's turn: budgets the time, lets the root search choose and make the move within
// searchLimits, passes the turn and charges the clock. What the engine then does in the game
// (announcing the move, resigning, stopping) is the front end's business.
TurnReport PlayEngineTurn();

// Pondering, for the xboard loop: the engine plays the reply it expects on the board and thinks
// there on the opponent's time; the turn stays the opponent's. False, with nothing changed, when
// the board refuses the reply.
bool StartPonder(Move reply);
// The pondering ended without the reply coming: it is taken back.
void CancelPonder();
// The reply came: the turn passes to the engine, whose clock runs from now, and its move is
// budgeted on the clock as any other.
void TakePonderHit();
// The engine's move after a ponder hit, the root search's best: made, the turn passed and the
// clock charged from the hit. Returns the move's text (MoveToText's buffer).
const char* PlayPonderedMove();
