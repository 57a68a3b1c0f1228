#pragma once
// The engine's turn: budgets the time for one move from the clock, lets the root search choose
// and make it, announces it and charges the clock; resigns into force mode when there is no move.
void PlayEngineTurn();
