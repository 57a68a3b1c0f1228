#pragma once
#include <cstdint>

// Time for one move: half of what is left until the end of the period (time left plus the
// increments to come), shared over the moves to go plus 7. Never below 0, so an overdrawn
// clock makes the engine move after its first iteration instead of never stopping.
int MoveBudget(int movesToGo, int timeLeftMs, int incrementMs);
// However long an iteration runs, the search is cut at half the time left (with nothing left,
// the search's own cap for runaway iterations applies).
uint32_t AbortLimit(int timeLeftMs);
// Charges a move that took elapsedMs to the clock and moves on to the next period after its last
// move.
void ChargeClock(uint32_t elapsedMs);

// The engine's turn: budgets the time, lets the root search choose and make the move, announces
// it and charges the clock; resigns into force mode when there is no move, and goes to force
// mode with an error line when the game is too long to keep another move.
void PlayEngineTurn();
