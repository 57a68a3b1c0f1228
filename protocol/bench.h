// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench: the positions of tools/bench.epd (built in) or of a file searched to a fixed depth
// with cleared tables and a fixed random seed, each style in its own way. The total node count
// at the default depth is the style's signature: it changes only when the search's behaviour
// does. tools/bench and "quorvex bench" run it.

constexpr int kBenchDefaultDepth = 7;

// Searches the positions of text (FEN, then an optional ";label", a line each; blank lines and
// "#" comments skipped), or the built-in ones when text is null, to depth in the style in
// force, printing a line per position and then "nodes N time MS nps N" (and the threads, when
// more than one). With summary, the totals follow again as match and testing tools read them
// ("Nodes searched  : N"). Returns the exit status: 0, or 2 for text without a position or
// with one that does not read (said on stderr).
int RunBench(int depth, const char* text, bool summary);
