// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uci.h"

#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "protocol/options.h"
#include "protocol/position_report.h"
#include "protocol/uci_common.h"

static void PrintIdentity() {
  printf("id name %s\n", EngineName());
  printf("id author Veldor\n");
  // Short lines: some adapters cut long option lines.
  PrintUciOptions(kUciDialect);
  printf("uciok\n");
}

// "setoption name NAME value VALUE": the name may hold blanks, the value runs to the end of
// the line (a path may hold blanks too).
static void SetOption(char** tokens, int count, const char* rawValue) {
  char name[128] = "";
  int i = 0;
  if (i < count && SameWord(tokens[i], "name")) i++;
  for (; i < count && !SameWord(tokens[i], "value"); i++) {
    if (strlen(name) + strlen(tokens[i]) + 2 > sizeof name) break;
    if (*name) strcat(name, " ");
    strcat(name, tokens[i]);
  }
  const char* value = rawValue ? rawValue : "";
  SetUciOption(FindOption(kUciProtocol, name, int(strlen(name))), name, value, kUciDialect);
}

// Finds where the value of a setoption line starts in its untouched copy: after the word
// "value", with its blanks skipped and the line end cut off.
static const char* RawValue(char* copy) {
  char* p = copy;
  for (;;) {
    char* found = strstr(p, "value");
    if (!found) return nullptr;
    bool before = found == copy || found[-1] == ' ' || found[-1] == '\t';
    char after = found[5];
    if (before && (after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == 0)) {
      p = found + 5;
      break;
    }
    p = found + 5;
  }
  while (*p == ' ' || *p == '\t') p++;
  char* end = p + strlen(p);
  while (end > p && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) end--;
  *end = 0;
  return p;
}

static void Go(char** tokens, int count) {
  GoParams go;
  ReadUciGo(tokens, count, go);
  if (go.perft) {
    PrintPerftDivide(go.depth);
    return;
  }
  RunGoSearch(go, kUciDialect);
}

// The line's commands; an unknown word is skipped and the rest of the line tried, as UCI asks.
bool ExecuteUciLine(char* line) {
  static char copy[kUciLineSize];
  strncpy(copy, line, sizeof copy - 1);
  static char* tokens[kUciMaxTokens];
  const int count = SplitTokens(line, tokens, kUciMaxTokens);
  for (int i = 0; i < count; i++) {
    const char* word = tokens[i];
    char** rest = tokens + i + 1;
    const int n = count - i - 1;
    if (SameWord(word, "uci")) {
      PrintIdentity();
    } else if (SameWord(word, "isready")) {
      printf("readyok\n");
    } else if (SameWord(word, "setoption")) {
      SetOption(rest, n, RawValue(copy));
    } else if (SameWord(word, "ucinewgame")) {
      StartNewUciGame();
    } else if (SameWord(word, "position")) {
      SetUpUciPosition(rest, n);
    } else if (SameWord(word, "fen")) {
      // Cyclone GUIs leave out "position".
      SetUpUciPosition(tokens + i, n + 1);
    } else if (SameWord(word, "go")) {
      Go(rest, n);
    } else if (SameWord(word, "d")) {
      PrintBoard(position);
    } else if (SameWord(word, "eval")) {
      PrintEvaluation();
    } else if (SameWord(word, "quit")) {
      return false;
    } else if (SameWord(word, "stop") || SameWord(word, "ponderhit") || SameWord(word, "debug") ||
               SameWord(word, "register")) {
      // Nothing to stop or to hit while idle; no debug output or registration to switch.
    } else {
      continue;
    }
    return true;
  }
  return true;
}

void RunUci(char* firstLine) {
  StartUciEngine();
  if (!ExecuteUciLine(firstLine)) return;
  static char line[kUciLineSize];
  while (ReadUciLine(line, sizeof line))
    if (!ExecuteUciLine(line)) return;
}
