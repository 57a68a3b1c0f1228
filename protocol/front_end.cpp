#include "protocol/front_end.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "protocol/command_loop.h"
#include "protocol/input.h"
#include "protocol/uci.h"
#include "protocol/ucci.h"

static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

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

void RunFrontEnd() {
  // Ignored from the start, whichever protocol follows.
  signal(SIGINT, SIG_IGN);
  char line[kInputLineSize];
  // Lines without a word name no protocol; the xboard loop would pass over them too.
  bool got;
  while ((got = ReadInputLine(line)) && !HoldsWord(line)) {
  }
  const FrontEnd chosen = got ? FrontEndOfLine(line) : kXboardFrontEnd;
  if (chosen == kUciFrontEnd) return RunUci(line);
  if (chosen == kUcciFrontEnd) return RunUcci(line);
  StartEngine();
  if (got && !ExecuteLine(line)) return;
  RunCommandLoop();
}
