// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Static exchange evaluation: what a capture wins once both sides have taken back on its square
// with their least valuable pieces first, each free to stop. Lines and legs open as pieces leave
// (a rook behind a rook, a cannon that gains or loses its screen, a horse whose leg clears);
// pins and checks are not looked at.
#include "board/move.h"

// Exchange value of a piece code (0 for an empty square), in the unit of the value tables.
int SeeValue(int piece);
// What the move wins for the side to move of the global position by the exchange above; a quiet
// move's is what it loses if the piece moved is taken.
int See(Move mv);
