// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/style.h"

#include <cstdlib>

#include "search/classic/alphabeta.h"
#include "search/classic/iterations.h"
#include "search/full/alphabeta.h"
#include "search/full/iterations.h"
#include "search/reply.h"
#include "search/search_state.h"
#include "search/settings.h"
#include "search/threads.h"
#include "search/worker.h"

// Keeps one constant record of functions and flags per search style, with small adapters fitting
// each style's own functions to the shared signatures. ChooseStyle latches the record of the
// searchStyle in force. StyleOfSearch then keeps returning that record, even if searchStyle
// changes later.
static void ClassicStyleIterations(uint32_t start, int maxDepth, int) { ClassicIterations(start, maxDepth); }

// The classic style draws from the C library's generator, in the order it always has.
static int LibraryRandom(SearchWorker&) { return rand(); }

static void FullStyleIterations(uint32_t start, int maxDepth, int helperMaxDepth) {
  StartHelpers(helperMaxDepth);
  FullIterations(start, maxDepth);
  // StopHelpers comes first in the test so that helpers are waited for even when the search is
  // dropped; their votes are then final. With no helpers started it returns false and no vote is
  // held.
  if (StopHelpers() && searchStop != kStopAndDrop) VoteOnBestMove();
}

static int WorkerRandom(SearchWorker& w) { return NextSearchRandom(w.random); }

static const SearchStyle kClassicStyle = {
    "Quorvex 0.6", ClassicStyleIterations, AlphaBeta, LibraryRandom, ClassicMoveTimes, SearchLineReply,
    kAbortPastRunaway, false, false,
};
static const SearchStyle kFullStyle = {
    "Quorvex 0.6 Full", FullStyleIterations, FullAlphaBeta, WorkerRandom, FullStyleMoveTimes, ExpectedReply,
    kAbortAtHardLimit, true, true,
};

// Starts at classic, so StyleOfSearch is valid before the first search.
static const SearchStyle* styleOfSearch = &kClassicStyle;

// Any value but kStyleFull gets the classic record.
const SearchStyle& StyleRecord(int style) { return style == kStyleFull ? kFullStyle : kClassicStyle; }

const SearchStyle& StyleInForce() { return StyleRecord(searchStyle); }

const SearchStyle& StyleOfSearch() { return *styleOfSearch; }

const SearchStyle& ChooseStyle() {
  styleOfSearch = &StyleInForce();
  return *styleOfSearch;
}
