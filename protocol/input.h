// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command lines from the GUI, read so that the search never blocks on them. The search's
// listener polls the descriptor with a zero timeout every few thousand nodes; complete lines
// wait in a static queue, in the order they came, until a front end takes them. Only the idle
// loop blocks, and it drains the queue first. While the queue is full the descriptor is left
// alone (but for LookPastQueue, below): further input waits in the pipe, so nothing is ever lost.
//
// A line is the text up to its line feed, without it: at most 255 characters are kept, the rest
// of a longer line is read and dropped. A last line without a line feed is still a line.
#include <cstddef>

constexpr int kInputLineSize = 256;

// The blanks that part a line's words: space, tab, the line ends, vertical tab and form feed.
inline bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr int kInputQueueLines = 64;

// Reads from fd from now on (0, standard input, at start) and forgets everything buffered.
void SetInputDescriptor(int fd);
// Moves whatever the descriptor holds right now into the queue, without waiting; true when at
// least one line is queued afterwards.
bool PollInput();
// While the queue is full, lines behind it are still looked at, so that one that must act at
// once ("?") is seen however many wait: this reads on, without waiting, into a buffer behind the
// queue (64 KB) and hands each whole line there, oldest first, to look (its text without the
// line end). look answers 0 to go on, a positive number to take the line out of the input, a
// negative one to leave it; either ends the look, and LookPastQueue returns that answer (0 when
// no line ended it, or the queue has room, so that every line read is in it).
int LookPastQueue(int (*look)(const char* line));
// Lines waiting in the queue.
int QueuedLines();
// The i-th waiting line, 0 the oldest; valid until the queue changes.
const char* QueuedLine(int i);
// Removes the i-th waiting line; the later ones move up.
void DropQueuedLine(int i);
// Takes the oldest waiting line into line (kInputLineSize bytes), waiting for one when none is
// queued. False at the end of input once every line has been taken.
bool ReadInputLine(char* line);
// Waits until a line is queued or the input has ended.
void WaitForInput();
// True once the descriptor has reached its end (or failed); queued lines may still wait.
bool InputEnded();

// While on (off after SetInputDescriptor), a line longer than a slot is kept whole: it is
// queued in pieces of kInputLineSize - 1 characters, each but the last marked as going on in
// the next (UCI's position lines carry a whole game). ReadInputLine drops the pieces after the
// first when long lines are not kept (any more), as it drops the rest of a line cut short.
void KeepLongLines(bool on);
// True when the i-th waiting line is a piece of a longer line that the next one continues.
bool QueuedLineContinues(int i);
