// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A search style as the rest of the engine sees it: one record of what differs between the
// classic style and the full one, chosen once as a search starts (Think) and as its time is
// budgeted. Nothing outside the style's own files asks which style is in force: it calls
// through the record.
#include <cstdint>

#include "board/move.h"
#include "search/skill.h"
#include "search/time_manager.h"

struct SearchStyle {
  // The engine's name as the protocols give it.
  const char* engineName;
  // Deepens from the root in searchRoot to at most maxDepth iterations, started at start; the
  // full style's helper threads go on to helperMaxDepth until the main thread is done.
  void (*iterations)(uint32_t start, int maxDepth, int helperMaxDepth);
  // The node search, for the skill levels' second look at the root moves.
  NodeSearch nodeSearch;
  // The skill levels' random penalties: the C library's generator, or the worker's own.
  SkillRandom skillRandom;
  // How long a move may take.
  MoveTimes (*moveTimes)(const TimeAsked& asked);
  // The reply expected after the engine's move, on the global position right after it: what
  // pondering plays and "bestmove ... ponder" names.
  Move (*ponderReply)();
  // Where the clock cuts a timed search (kAbortPastRunaway or kAbortAtHardLimit).
  int abortPolicy;
  // The table is kept from one search to the next whatever the option says.
  bool keepsTable;
  // The xboard post line carries the selective depth and the speed (the classic line is as it
  // always was).
  bool postsSelDepth;
};

// The record of a style (kStyleClassic or kStyleFull).
const SearchStyle& StyleRecord(int style);
// The style the next search takes: the Style option in force (searchStyle).
const SearchStyle& StyleInForce();
// The style the running (or last) search took.
const SearchStyle& StyleOfSearch();
// Called by Think as a search starts: StyleInForce(), which StyleOfSearch() then returns.
const SearchStyle& ChooseStyle();
