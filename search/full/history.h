// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the full style reads and updates its move statistics (search/history.h) through the
// calling thread's worker.
#include "board/move.h"
#include "search/history.h"

// Records in the calling thread's path the move that led to the node at its board's ply (the
// last record: its piece stands on its destination now).
void NoteMoveMade();
// The shared history plus the continuation histories of a quiet move at the calling thread's
// board's ply.
int QuietScore(Move mv);
// The capture history of a capture on the calling thread's board.
int CaptureScore(Move mv);
// Credits the best move of a node searched to depth at the calling thread's board's ply
// (history and continuation histories, killers and the counter move for a quiet one, the
// capture history for a capture) and debits the other moves searched before or after it:
// quiets (count of them) when the best is quiet, captures always.
void RecordFullBestMove(Move best, int depth, const Move* quiets, int quietCount, const Move* captures,
                        int captureCount);
// Credits the root's best move of an iteration of depth, if quiet: history and first killer
// of the root's ply.
void RecordFullGoodMove(Move mv, int depth);
// Stable sort by the shared history, greatest first; scores may be negative.
void SortFullByHistory(int* moves, int count);
