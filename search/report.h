// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a search tells about its progress: the report of an iteration, handed to the front end's
// searchReporter (search_state.h), which shows it in its protocol's words.
#include <cstdint>

#include "board/move.h"
#include "search/search_state.h"

// Searches shorter than this report only their finished iterations.
constexpr uint32_t kNewBestReportMs = 1000;
// Hands searchReporter the root line at depth with score, for a search started at start.
void ReportRootLine(int depth, int score, uint32_t start);
