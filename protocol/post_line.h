// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The xboard front end's thinking output: the post line of each search report, shown while
// posting is on ("post", "nopost").
#include <cstdint>

#include "board/move.h"
#include "search/search_state.h"

// Print a post line for each report (PrintPostLine).
extern int postEnabled;

// The score as the xboard post line shows it: 4 per unit, a mate in N as 100000 + N and being
// mated in N as -100000 - N.
int PostScore(int score);
// The post line "%2d %6d %6.0f %8d %s\n" formatted into buf; line holds the moves, blank-separated.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int64_t nodes, const char* line);
// Writes the moves as text, blank-separated, into buf (at least 5 * count + 1 bytes).
void FormatMoves(char* buf, const Move* moves, int count);
// A searchReporter: the post line of the report when postEnabled, flushed.
void PrintPostLine(const SearchReport& report);
