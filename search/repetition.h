// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

enum : int { kRepFound = 1, kRepOwnChecks = 2, kRepOppChecks = 4 };

constexpr int kDrawPenalty = 20;

// Whether the global position has occurred `recurrences` times before with the same side to
// move and no capture since: 0, or kRepFound plus a flag for each side whose every move in the
// stretch gave check. The walk stops at a capture and at any record with move 0 (setup, null
// move), except that below a stack trimmed by TrimGameRecords it goes on through the game's
// older records.
int RepetitionFlags(int recurrences);
// Perpetual check loses, anything else is a draw (slightly bad for the side to move at the
// root).
int RepetitionScore(int flags);
