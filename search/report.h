// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a search tells about its progress: the report of an iteration, and the xboard post line
// the default reporter prints.
#include <cstdint>

#include "board/move.h"
#include "search/search_state.h"

// Searches shorter than this report only their finished iterations.
constexpr uint32_t kNewBestReportMs = 1000;
// Hands searchReporter the root line at depth with score, for a search started at start.
void ReportRootLine(int depth, int score, uint32_t start);

// The score as the xboard post line shows it: 4 per unit, a mate in N as 100000 + N and being
// mated in N as -100000 - N.
int PostScore(int score);
// The post line "%2d %6d %6.0f %8d %s\n" formatted into buf; line holds the moves, blank-separated.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int64_t nodes, const char* line);
// Writes the moves as text, blank-separated, into buf (at least 5 * count + 1 bytes).
void FormatMoves(char* buf, const Move* moves, int count);
// The default searchReporter: the post line of the report when postEnabled, flushed.
void PrintPostLine(const SearchReport& report);
