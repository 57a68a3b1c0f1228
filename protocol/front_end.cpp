#include "protocol/front_end.h"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "protocol/command_loop.h"
#include "protocol/input.h"
#include "protocol/uci.h"
#include "protocol/ucci.h"
#include "search/search_state.h"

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

// True once a line has come (or the input has ended) within ms milliseconds.
static bool AwaitInput(int ms) {
  const uint32_t start = GetTickCount();
  while (!PollInput() && !InputEnded()) {
    if (GetTickCount() - start >= uint32_t(ms)) return false;
    usleep(2000);
  }
  return true;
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
  // UCI and UCCI GUIs speak first, at once. A session that says nothing for a while is an
  // xboard one (a person at a terminal, or a GUI that waits to see the engine up): it gets the
  // banner unasked, as it always did.
  // Lines that come before the choice are kept whole, in case they are UCI's.
  KeepLongLines(true);
  const bool started = !AwaitInput(kBannerWaitMs);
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
