// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/front_end.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "protocol/command_loop.h"
#include "protocol/input.h"
#include "protocol/uci.h"
#include "protocol/ucci.h"

FrontEnd FrontEndOfLine(const char* line) {
  while (IsBlank(*line)) line++;
  size_t n = 0;
  while (line[n] && !IsBlank(line[n])) n++;
  if (n == 3 && !strncmp(line, "uci", 3)) return kUciFrontEnd;
  if (n == 4 && !strncmp(line, "ucci", 4)) return kUcciFrontEnd;
  return kXboardFrontEnd;
}

static bool HoldsWord(const char* line) {
  while (IsBlank(*line)) line++;
  return *line != 0;
}

// The oldest line, its first kInputLineSize - 1 characters, the rest of it dropped (as the
// xboard loop reads every line). False at the end of input.
static bool ReadShortLine(char* line) {
  WaitForInput();
  if (QueuedLines() == 0) return false;
  strcpy(line, QueuedLine(0));
  bool continues = QueuedLineContinues(0);
  DropQueuedLine(0);
  while (continues) {
    WaitForInput();
    if (QueuedLines() == 0) break;
    continues = QueuedLineContinues(0);
    DropQueuedLine(0);
  }
  return true;
}

void RunFrontEnd() {
  // Ignored from the start, whichever protocol follows.
  signal(SIGINT, SIG_IGN);
  // A person at a terminal sees the banner at once, as always; a GUI on a pipe gets it once its
  // first line shows that it speaks xboard, so that a UCI or UCCI GUI that waits before it
  // speaks sees only its own protocol's lines.
  // Lines that come before the choice are kept whole, in case they are UCI's.
  KeepLongLines(true);
  const bool started = isatty(0);
  if (started) {
    StartEngine();
    fflush(stdout);
  }
  char line[kInputLineSize];
  // Lines without a word name no protocol; the xboard loop would pass over them too.
  bool got;
  while ((got = ReadShortLine(line)) && !HoldsWord(line)) {
  }
  const FrontEnd chosen = got ? FrontEndOfLine(line) : kXboardFrontEnd;
  if (chosen == kUciFrontEnd) return RunUci(line);
  if (chosen == kUcciFrontEnd) return RunUcci(line);
  KeepLongLines(false);
  if (!started) StartEngine();
  if (got && !ExecuteLine(line)) return;
  RunCommandLoop();
}
