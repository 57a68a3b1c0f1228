// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several best lines at once (MultiPV), in either style: each iteration's depth is searched once
// per line, the root moves of the lines found before it left out, and the lines are reported
// together, best first, each with its place (SearchReport::multiPv).
#include <cstdint>

#include "search/style.h"

constexpr int kMaxMultiPv = 64;
// Lines each search shows: 1 (the default) searches and reports as a single line always has.
extern int multiPvLines;
void SetMultiPvLines(int lines);
// The depth whose lines the running search is finding, 0 outside MultiPvIterations. Each line
// deepens from depth 1 again (on the table's work), so rootDepth falls back meanwhile; a status
// line says this one, as a GUI takes a lower depth than the lines shown for a new search.
extern int multiPvDepth;
// The lines of a depth are reported worst first, the best last, as XBoard reads them (it takes
// the last line of a depth for the best: its status bar and its "best" exclusion); otherwise
// best first, as UCI's multipv numbers run. Set by the xboard front end.
extern bool multiPvBestLast;
// Searches the root for the lines wanted (at most the root moves not excluded), deepening to at
// most maxDepth, with the style's own iterations (and helper threads, for the full style); then
// rootBestMove and the root line are those of the best line. Within the search's limits as the
// style's iterations are; a timed search begins no depth past moveTimeLimit.
void MultiPvIterations(const SearchStyle& style, uint32_t start, int maxDepth, int rootMoves);
