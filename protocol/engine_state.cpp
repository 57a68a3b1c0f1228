// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/engine_state.h"
#include "protocol/post_line.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/fen_reader.h"
#include "board/game.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/book_file.h"
#include "rules/legality.h"
#include "rules/setup_check.h"
#include "search/root.h"
#include "search/style.h"

static int turnNow;
static int engineNow;
static GameClock clockNow;
const int& turnColour = turnNow;
const int& engineColour = engineNow;
const GameClock& gameClock = clockNow;
// When the engine's turn started: its move is charged to the clock from here.
static uint32_t turnStartTick;

int ClampMs(int64_t ms) {
  return int(ms > kClockLimitMs ? kClockLimitMs : ms < -kClockLimitMs ? -kClockLimitMs : ms);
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
  SeedSearchRandomness(unsigned(time(nullptr)));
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

void BudgetMove(const GameClock& clock) {
  const MoveTimes t = StyleInForce().moveTimes(
      TimeAsked{true, clock.movesToGo, clock.timeLeftMs, clock.incrementMs, clock.movesPerPeriod == 1, -1});
  moveTimeLimit = t.softMs;
  moveAbortLimit = t.hardMs;
}

// The engine's move is on the board: the turn passes and the clock is charged for the turn.
static const char* PassEngineTurn() {
  turnNow = OtherColour(turnNow);
  ChargeClock(clockNow, GetTickCount() - turnStartTick);
  return MoveToText(mainWorker.rootBestMove);
}

TurnReport PlayEngineTurn() {
  // A move the game cannot keep is not made.
  if (GameIsFull()) return TurnReport{kTurnGameFull, nullptr};
  turnStartTick = GetTickCount();
  BudgetMove(clockNow);
  mainWorker.nodeCount = 0;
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
  PlayMove(position, mainWorker.rootBestMove);
  return PassEngineTurn();
}
