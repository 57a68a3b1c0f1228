// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic style's search: plain fail-soft alpha-beta with principal-variation windows, the
// table, a null move and check extensions, over the classic quiescence. Frozen: every earlier
// version of the engine played it, and the bench signature pins it.

// Below this much own material the null move is not tried: passing may be the only good move.
constexpr int kNullMinMaterial = 400;

// Fail-soft principal-variation search of the global position to `depth` plies, with the
// table, a null move reduced by two plies (unless noNull), and checking moves extended.
int AlphaBeta(int alpha, int beta, int depth, int noNull);
