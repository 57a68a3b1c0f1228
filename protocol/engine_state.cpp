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

int turnColour;
int engineColour;
GameClock gameClock;

static int ClampMs(int64_t ms) {
  return int(ms > kClockLimitMs ? kClockLimitMs : ms < -kClockLimitMs ? -kClockLimitMs : ms);
}

int MoveBudget(int toGo, int leftMs, int incMs) {
  int64_t n = toGo < 1 ? 40 : toGo;
  int64_t budget = ((n - 1) * incMs + leftMs) / (2 * (n + 7));
  return budget < 0 ? 0 : int(budget);
}

uint32_t AbortLimit(int leftMs) {
  return leftMs > 0 ? uint32_t(leftMs / 2) : UINT32_MAX;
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
  gameClock.timeLeftMs = gameClock.baseTimeMs;
  gameClock.movesToGo = gameClock.movesPerPeriod;
}

void SetTimeControl(int movesPerPeriod, int64_t baseMs, int64_t incrementMs) {
  gameClock.movesPerPeriod = movesPerPeriod;
  gameClock.baseTimeMs = ClampMs(baseMs);
  gameClock.incrementMs = ClampMs(incrementMs);
  RestartClock();
}

void SetTimeLeft(int64_t ms) { gameClock.timeLeftMs = ClampMs(ms); }

// Sets up the grid, or the start position when grid is null, on the global position.
static void ResetEngine(const uint8_t* grid) {
  srand(unsigned(time(nullptr)));
  BuildKeyTables();
  LoadBook();
  SetupPosition(position, grid);
}

void NewGame() {
  ResetEngine(nullptr);
  turnColour = kRedColour;
  engineColour = kBlackColour;
  RestartClock();
}

void StartEngineState() {
  SetTimeControl(40, 300000, 0);
  NewGame();
  EnterForceMode();
  postEnabled = 0;
}

int SetUpGame(const char* fen) {
  int result = ReadFenBoard(fen);
  if (result < 0) return result;
  ResetEngine(boardGrid);
  if (result == 2) GiveBlackTheMove(position);
  engineColour = kNoColour;
  return result;
}

void SetColours(int turn, int engine) {
  turnColour = turn;
  engineColour = engine;
}

void EnterForceMode() { engineColour = kNoColour; }

void EnginePlaysTurn() {
  engineColour = turnColour;
  gameClock.movesToGo = gameClock.movesPerPeriod > 0 ? gameClock.movesPerPeriod : 0;
}

bool ApplyOpponentMove(Move mv) {
  // Only a move of the side to move's own piece by its piece's rule reaches the board, which
  // then refuses one that leaves the mover's king attacked.
  if (!IsPseudoLegal(position, mv)) return false;
  TrimGameRecords();
  if (!PlayMove(position, mv)) return false;
  turnColour = OtherColour(turnColour);
  return true;
}

bool TakeBackMoves(int count) {
  if (!TakeBackGameMoves(count)) return false;
  if (count % 2) turnColour = OtherColour(turnColour);
  return true;
}

TurnReport PlayEngineTurn() {
  // A move the game cannot keep is not made.
  if (GameIsFull()) return TurnReport{kTurnGameFull, nullptr};
  const uint32_t start = GetTickCount();
  moveTimeLimit = uint32_t(MoveBudget(gameClock.movesToGo, gameClock.timeLeftMs, gameClock.incrementMs));
  moveAbortLimit = AbortLimit(gameClock.timeLeftMs);
  nodeCount = 0;
  const char* text = ThinkMove();
  if (!text) return TurnReport{kTurnResigned, nullptr};
  turnColour = OtherColour(turnColour);
  ChargeClock(gameClock, GetTickCount() - start);
  return TurnReport{kTurnMoved, text};
}
