// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/engine_state.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/game.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/fen_reader.h"
#include "rules/legality.h"
#include "search/root.h"

static int turnNow;
static int engineNow;
static GameClock clockNow;
const int& turnColour = turnNow;
const int& engineColour = engineNow;
const GameClock& gameClock = clockNow;
// When the engine's turn started: its move is charged to the clock from here.
static uint32_t turnStartTick;

int moveOverheadMs = kMoveOverheadMs;

int ClampMs(int64_t ms) {
  return int(ms > kClockLimitMs ? kClockLimitMs : ms < -kClockLimitMs ? -kClockLimitMs : ms);
}

int MoveBudget(int toGo, int leftMs, int incMs) {
  // With nothing left the increments to come cannot be spent: the move comes at once.
  if (leftMs <= 0) return 0;
  int64_t n = toGo < 1 ? 40 : toGo;
  int64_t budget = ((n - 1) * incMs + leftMs) / (2 * (n + 7));
  return budget < 0 ? 0 : int(budget);
}

uint32_t AbortLimit(int leftMs) {
  return leftMs > 0 ? uint32_t(leftMs / 2) : kEmptyClockAbortMs;
}

MoveTimes FullMoveTimes(int toGo, int leftMs, int incMs, bool ownTime) {
  const int64_t overhead = moveOverheadMs;
  // The least a move is given: enough for the move to be out within it on a loaded machine
  // while the clock affords that, and next to nothing once it does not.
  const int64_t least = int64_t(leftMs) - overhead > 4 * kLeastMoveMs ? kLeastMoveMs : 5;
  const int64_t n = ownTime ? 1 : toGo >= 1 ? (toGo < 50 ? toGo : 50) : kGuessedMovesLeft;
  const int64_t inc = incMs > 0 ? incMs : 0;
  // Whatever the clock, the move comes this long before the flag at the latest, and leaves each
  // later move of the period its lag and a little search where the increment does not.
  const int64_t reserve = inc < overhead + kLeastMoveMs ? (n - 1) * (overhead + kLeastMoveMs - inc) : 0;
  const int64_t usable = int64_t(leftMs) - overhead - (leftMs > 0 ? leftMs / 20 : 0) - reserve;
  if (usable < least) return MoveTimes{0, uint32_t(least)};
  if (ownTime) return MoveTimes{uint32_t(usable), uint32_t(usable)};
  // The time to the end of the period, less each move's lag, shared over its moves: the
  // average a move may take.
  int64_t pool = int64_t(leftMs) + (n - 1) * inc - n * overhead;
  if (pool < 0) pool = 0;
  const int64_t average = pool / n;
  // The last move of a period may take most of what is left, the one before it a good part;
  // any other move at most two fifths, however the increments add up.
  const int64_t cap = n == 1 ? usable * 17 / 20 : n == 2 ? usable * 3 / 5 : usable * 2 / 5;
  int64_t hard = 5 * average < cap ? 5 * average : cap;
  if (hard < least) hard = least;
  // An iteration that ends past soft is the last: a move takes a little more than its share
  // early on, while the search still changes its mind, and less once it has settled.
  int64_t soft = average * 3 / 4;
  if (soft > hard) soft = hard;
  return MoveTimes{uint32_t(soft), uint32_t(hard)};
}

void ChargeClock(GameClock& clock, uint32_t elapsedMs) {
  int t = ClampMs(int64_t(clock.timeLeftMs) - elapsedMs + clock.incrementMs);
  if (clock.movesToGo != 1) {
    if (clock.movesToGo > -1000000000) clock.movesToGo--;
    clock.timeLeftMs = t;
  } else {
    clock.movesToGo = clock.movesPerPeriod;
    clock.timeLeftMs = clock.movesPerPeriod == 1 ? clock.baseTimeMs : ClampMs(int64_t(t) + clock.baseTimeMs);
  }
}

// The clock at the start of its first period.
static void RestartClock() {
  clockNow.timeLeftMs = clockNow.baseTimeMs;
  clockNow.movesToGo = clockNow.movesPerPeriod;
}

void SetTimeControl(int movesPerPeriod, int64_t baseMs, int64_t incrementMs) {
  clockNow.movesPerPeriod = movesPerPeriod;
  clockNow.baseTimeMs = ClampMs(baseMs);
  clockNow.incrementMs = ClampMs(incrementMs);
  RestartClock();
}

void SetTimeLeft(int64_t ms) { clockNow.timeLeftMs = ClampMs(ms); }

void SetClock(const GameClock& clock) {
  clockNow = clock;
  clockNow.baseTimeMs = ClampMs(clock.baseTimeMs);
  clockNow.incrementMs = ClampMs(clock.incrementMs);
  clockNow.timeLeftMs = ClampMs(clock.timeLeftMs);
}

// Sets up the grid, or the start position when grid is null, on the global position.
static void ResetEngine(const uint8_t* grid) {
  srand(unsigned(time(nullptr)));
  BuildKeyTables();
  LoadBook();
  SetupPosition(position, grid);
}

void NewGame() {
  ResetEngine(nullptr);
  turnNow = kRedColour;
  engineNow = kBlackColour;
  RestartClock();
}

void StartEngineState() {
  SetTimeControl(40, 300000, 0);
  NewGame();
  EnterForceMode();
  postEnabled = 0;
}

static int ColourToMove() { return position.side == kRed ? kRedColour : kBlackColour; }

int SetUpGame(const char* fen) {
  const int result = ReadPlayableFen(fen);
  if (result < 0) return result;
  ResetEngine(boardGrid);
  if (result == 2) GiveBlackTheMove(position);
  turnNow = ColourToMove();
  engineNow = kNoColour;
  return result;
}

int StartGameAt(const char* fen) {
  int result = 0;
  if (fen) {
    result = ReadPlayableFen(fen);
    if (result < 0) return result;
    SetupPosition(position, boardGrid);
    if (result == 2) GiveBlackTheMove(position);
  } else {
    SetupPosition(position, nullptr);
  }
  turnNow = ColourToMove();
  engineNow = kNoColour;
  return result;
}

// The move of the game's record back places from the newest (0 the newest; 0 for a passed
// turn), on the stack or among the records a trim dropped; back is below GamePlies().
static Move GameRecordMove(int back) {
  const int onStack = position.recordCount - 1;
  if (back < onStack) return position.records[onStack - back].move;
  return game.dropped[game.droppedCount - 1 - (back - onStack)].move;
}

const char* SetColours(int turn, int engine) {
  const int side = turn == kRedColour ? kRed : kBlack;
  if (position.side != side) {
    if (GamePlies() > 0 && !GameRecordMove(0)) {
      // Passing back: the turn passed before is taken back, so that the game is as it was.
      TakeBackGameMoves(1);
    } else {
      // Passing in check would leave the king to be taken.
      if (KingUnderAttack(position)) return "the side to move is in check";
      if (GameIsFull()) return "game too long";
      TrimGameRecords();
      PlayNullMove(position);
    }
  }
  turnNow = turn;
  engineNow = engine;
  return nullptr;
}

void EnterForceMode() { engineNow = kNoColour; }

void EnginePlaysTurn() {
  engineNow = turnNow;
  clockNow.movesToGo = clockNow.movesPerPeriod > 0 ? clockNow.movesPerPeriod : 0;
}

bool ApplyOpponentMove(Move mv) {
  // Only a move of the side to move's own piece by its piece's rule reaches the board, which
  // then refuses one that leaves the mover's king attacked.
  if (!IsPseudoLegal(position, mv)) return false;
  TrimGameRecords();
  if (!PlayMove(position, mv)) return false;
  turnNow = OtherColour(turnNow);
  return true;
}

bool TakeBackMoves(int count) {
  // Passed turns on top of a move go back with it.
  const int plies = GamePlies();
  int records = 0;
  for (int taken = 0; taken < count; taken++) {
    while (records < plies && !GameRecordMove(records)) records++;
    if (records == plies) return false;
    records++;
  }
  TakeBackGameMoves(records);
  turnNow = ColourToMove();
  return true;
}

// Classic's time: the clock's budget, capped by a time of the move's own.
static MoveTimes ClassicMoveTimes(const TimeAsked& asked) {
  MoveTimes t{UINT32_MAX, UINT32_MAX};
  if (asked.clock)
    t = MoveTimes{uint32_t(MoveBudget(asked.movesToGo, asked.timeLeftMs, asked.incrementMs)), AbortLimit(asked.timeLeftMs)};
  if (asked.moveTimeMs >= 0) {
    const uint32_t ms = uint32_t(asked.moveTimeMs);
    if (ms < t.softMs) t.softMs = ms;
    if (ms < t.hardMs) t.hardMs = ms;
  }
  return t;
}

MoveTimes StyleMoveTimes(const TimeAsked& asked) {
  if (searchStyle != kStyleFull) return ClassicMoveTimes(asked);
  MoveTimes t{UINT32_MAX, UINT32_MAX};
  if (asked.clock) t = FullMoveTimes(asked.movesToGo, asked.timeLeftMs, asked.incrementMs, asked.ownPeriod);
  if (asked.moveTimeMs >= 0) {
    // A time of the move's own is the user's to spend: only the GUI's lag is kept back. The
    // search is cut its margin before the hard limit, and that margin comes out of the lag.
    int64_t own = int64_t(asked.moveTimeMs) - moveOverheadMs + kHardLimitMarginMs;
    if (own > asked.moveTimeMs) own = asked.moveTimeMs;
    if (own < 5) own = 5;
    if (uint32_t(own) < t.hardMs) t.hardMs = uint32_t(own);
    t.softMs = t.hardMs;
  }
  return t;
}

void BudgetMove(const GameClock& clock) {
  const MoveTimes t = StyleMoveTimes(
      TimeAsked{true, clock.movesToGo, clock.timeLeftMs, clock.incrementMs, clock.movesPerPeriod == 1, -1});
  moveTimeLimit = t.softMs;
  moveAbortLimit = t.hardMs;
}

// The engine's move is on the board: the turn passes and the clock is charged for the turn.
static const char* PassEngineTurn() {
  turnNow = OtherColour(turnNow);
  ChargeClock(clockNow, GetTickCount() - turnStartTick);
  return MoveToText(rootBestMove);
}

TurnReport PlayEngineTurn() {
  // A move the game cannot keep is not made.
  if (GameIsFull()) return TurnReport{kTurnGameFull, nullptr};
  turnStartTick = GetTickCount();
  BudgetMove(clockNow);
  nodeCount = 0;
  const int result = Think(1);
  if (result == kThinkDropped) return TurnReport{kTurnDropped, nullptr};
  if (result == kThinkNoMove) return TurnReport{kTurnResigned, nullptr};
  return TurnReport{kTurnMoved, PassEngineTurn()};
}

bool StartPonder(Move reply) {
  TrimGameRecords();
  return PlayMove(position, reply);
}

void CancelPonder() { TakeBackMove(position); }

void TakePonderHit() {
  turnNow = OtherColour(turnNow);
  turnStartTick = GetTickCount();
  BudgetMove(clockNow);
}

const char* PlayPonderedMove() {
  PlayMove(position, rootBestMove);
  return PassEngineTurn();
}
