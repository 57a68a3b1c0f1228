#pragma once
#include <cstdint>

#include "board/move.h"
#include "rules/movegen.h"
#include "search/search_state.h"

// The best move of the search's finished work, and the one played.
extern Move rootBestMove;
// The line the search expects after the root, rootBestMove first; empty until the first move
// of the search is scored (and after a book move or a single reply).
extern Move rootPv[kMaxPly];
extern int rootPvLength;
// Print a line after each iteration (the default searchReporter).
extern int postEnabled;
// Book moves are played (1, the default) or not.
extern int bookMovesEnabled;
// The table is kept from one search to the next (1) or cleared before each (0, the default).
extern int tableKept;

// Root moves the search must not play (a GUI's banned moves, or those outside its list of moves
// to search); the front end fills them before Think and empties them after.
extern Move excludedMoves[kMaxMoves];
extern int excludedMoveCount;

// How Think ended.
enum : int {
  kThinkMoved = 0,    // rootBestMove holds the move chosen
  kThinkNoMove = 1,   // the side to move has no legal move
  kThinkDropped = 2,  // the listener dropped the search: no move
};
// Chooses a move for the side to move of the global position within searchLimits (and
// moveTimeLimit while timed) and, when it is not dropped and makeMove is set, makes it. An
// infinite search (analysis) plays no book move and searches even a single reply; a search with
// no end of its own waits on the listener once it has nothing left to search.
int Think(int makeMove);
// Think with the limits set, the move made: its text (MoveToText's buffer), or null when there
// is no legal move or the search was dropped.
const char* ThinkMove();
// ThinkMove deepening to at most maxDepth iterations; the bench uses it with a fixed depth.
const char* ThinkMoveToDepth(int maxDepth);
// The score as the xboard post line shows it: 4 per unit, a mate in N as 100000 + N and being
// mated in N as -100000 - N.
int PostScore(int score);
// The post line "%2d %6d %6.0f %8d %s\n" formatted into buf; line holds the moves, blank-separated.
void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int64_t nodes, const char* line);
// Writes the moves as text, blank-separated, into buf (at least 5 * count + 1 bytes).
void FormatMoves(char* buf, const Move* moves, int count);
// The default searchReporter: the post line of the report when postEnabled, flushed.
void PrintPostLine(const SearchReport& report);
