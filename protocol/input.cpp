// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/input.h"

#include <poll.h>
#include <unistd.h>

#include <cstring>

static int inputFd = 0;
static bool inputEnded;

// Bytes read but not yet cut into lines: an ordinary read takes at most kReadBytes, and while
// the queue is full LookPastQueue reads on into the rest.
constexpr int kReadBytes = 4096;
static char chunk[kReadBytes + (1 << 16)];
static int chunkAt, chunkEnd;
// The line being collected.
static char partial[kInputLineSize];
static int partialLength;

// The queue: slot numbers of the waiting lines in order, then the free slots.
static char slots[kInputQueueLines][kInputLineSize];
static bool slotContinues[kInputQueueLines];
static int order[kInputQueueLines];
static int queued;
static bool longLinesKept;

void SetInputDescriptor(int fd) {
  inputFd = fd;
  inputEnded = false;
  chunkAt = chunkEnd = partialLength = queued = 0;
  longLinesKept = false;
  for (int i = 0; i < kInputQueueLines; i++) order[i] = i;
}

static void QueuePartial(bool continues = false) {
  slotContinues[order[queued]] = continues;
  char* slot = slots[order[queued++]];
  memcpy(slot, partial, size_t(partialLength));
  slot[partialLength] = 0;
  partialLength = 0;
}

// Cuts the read bytes into lines while the queue has room; a line's characters past the
// buffer are dropped.
static void CutLines() {
  while (chunkAt < chunkEnd && queued < kInputQueueLines) {
    const char c = chunk[chunkAt++];
    if (c == '\n') {
      QueuePartial();
    } else if (partialLength < kInputLineSize - 1) {
      partial[partialLength++] = c;
    } else if (longLinesKept) {
      QueuePartial(true);
      partial[partialLength++] = c;
    }
  }
  if (inputEnded && chunkAt == chunkEnd && partialLength > 0 && queued < kInputQueueLines) QueuePartial();
}

// One read of the descriptor, once the last one is cut up; with wait false only when the poll
// says it will not block.
static void Fill(bool wait) {
  CutLines();
  if (inputEnded || chunkAt < chunkEnd || queued == kInputQueueLines) return;
  if (!wait) {
    pollfd p = {inputFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return;
  }
  const ssize_t n = read(inputFd, chunk, kReadBytes);
  if (n <= 0) {
    inputEnded = true;
  } else {
    chunkAt = 0;
    chunkEnd = int(n);
  }
  CutLines();
}

int LookPastQueue(int (*look)(const char* line)) {
  if (queued < kInputQueueLines) return 0;
  // What the descriptor holds now, behind the bytes not yet cut.
  if (chunkAt > 0) {
    memmove(chunk, chunk + chunkAt, size_t(chunkEnd - chunkAt));
    chunkEnd -= chunkAt;
    chunkAt = 0;
  }
  pollfd p = {inputFd, POLLIN, 0};
  if (!inputEnded && chunkEnd < int(sizeof chunk) && poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    const ssize_t n = read(inputFd, chunk + chunkEnd, sizeof chunk - size_t(chunkEnd));
    if (n <= 0)
      inputEnded = true;
    else
      chunkEnd += int(n);
  }
  // The first bytes finish the line being collected, unless it has not begun.
  int at = 0;
  if (partialLength > 0) {
    while (at < chunkEnd && chunk[at] != '\n') at++;
    at++;
  }
  while (at < chunkEnd) {
    const char* nl = static_cast<const char*>(memchr(chunk + at, '\n', size_t(chunkEnd - at)));
    if (!nl) break;
    const int end = int(nl - chunk);
    char text[kInputLineSize];
    int n = end - at < kInputLineSize - 1 ? end - at : kInputLineSize - 1;
    memcpy(text, chunk + at, size_t(n));
    while (n > 0 && text[n - 1] == '\r') n--;
    text[n] = 0;
    const int verdict = look(text);
    if (verdict > 0) {
      memmove(chunk + at, chunk + end + 1, size_t(chunkEnd - end - 1));
      chunkEnd -= end + 1 - at;
    }
    if (verdict) return verdict;
    at = end + 1;
  }
  return 0;
}

bool PollInput() {
  Fill(false);
  return queued > 0;
}

int QueuedLines() { return queued; }

const char* QueuedLine(int i) { return slots[order[i]]; }

void DropQueuedLine(int i) {
  const int slot = order[i];
  for (int j = i; j < queued - 1; j++) order[j] = order[j + 1];
  order[--queued] = slot;
  CutLines();
}

void WaitForInput() {
  while (queued == 0 && !inputEnded) Fill(true);
}

bool ReadInputLine(char* line) {
  WaitForInput();
  if (queued == 0) return false;
  strcpy(line, QueuedLine(0));
  bool continues = QueuedLineContinues(0);
  DropQueuedLine(0);
  while (continues && !longLinesKept) {
    WaitForInput();
    if (queued == 0) break;
    continues = QueuedLineContinues(0);
    DropQueuedLine(0);
  }
  return true;
}

bool InputEnded() { return inputEnded; }

void KeepLongLines(bool on) { longLinesKept = on; }

bool QueuedLineContinues(int i) { return slotContinues[order[i]]; }

// Standard input from the start, before any front end names a descriptor.
static const bool inputReady = (SetInputDescriptor(0), true);
