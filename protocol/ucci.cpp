// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ucci.h"

#include <cstdio>
#include <cstring>

#include "protocol/options.h"
#include "protocol/uci_common.h"

static void PrintIdentity() {
  printf("id name %s\n", EngineName());
  printf("id author Veldor\n");
  PrintUciOptions(kUcciDialect);
  printf("ucciok\n");
}

// "setoption NAME [VALUE]"; the UCI form "setoption name NAME value VALUE", which adapters
// send for some options, is read too. The value runs to the end of the line.
static void SetOption(char** tokens, int count, const char* raw) {
  if (count == 0) return;
  const char* name = tokens[0];
  const char* value = count > 1 ? tokens[1] : "";
  if (SameWord(name, "name")) {
    name = count > 1 ? tokens[1] : "";
    value = count > 3 && SameWord(tokens[2], "value") ? tokens[3] : "";
  }
  const EngineOption* option = FindOption(kUcciProtocol, name, int(strlen(name)));
  char path[4096];
  if (option && option->kind == kFileOption) {
    // A path may hold blanks: it is the rest of the line after the first word.
    const char* p = raw + strlen(tokens[0]);
    while (*p == ' ' || *p == '\t') p++;
    snprintf(path, sizeof path, "%s", p);
    char* end = path + strlen(path);
    while (end > path && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
    value = path;
  }
  SetUciOption(option, name, value, kUcciDialect);
}

static void Go(char** tokens, int count) {
  GoParams go;
  ReadUcciGo(tokens, count, ucciMillisec, go);
  if (go.perft) {
    PrintPerftDivide(go.depth);
    return;
  }
  RunGoSearch(go, kUcciDialect);
}

bool ExecuteUcciLine(char* line) {
  static char copy[kUciLineSize];
  strncpy(copy, line, sizeof copy - 1);
  static char* tokens[kUciMaxTokens];
  const int count = SplitTokens(line, tokens, kUciMaxTokens);
  if (count == 0) return true;
  const char* word = tokens[0];
  char** rest = tokens + 1;
  const int n = count - 1;
  if (SameWord(word, "ucci")) {
    PrintIdentity();
  } else if (SameWord(word, "isready")) {
    printf("readyok\n");
  } else if (SameWord(word, "setoption")) {
    if (n > 0) SetOption(rest, n, copy + (rest[0] - line));
  } else if (SameWord(word, "position")) {
    SetUpUciPosition(rest, n);
  } else if (SameWord(word, "fen")) {
    SetUpUciPosition(tokens, count);
  } else if (SameWord(word, "banmoves")) {
    BanRootMoves(rest, n);
  } else if (SameWord(word, "ucinewgame")) {
    StartNewUciGame();
  } else if (SameWord(word, "go")) {
    Go(rest, n);
  } else if (SameWord(word, "quit")) {
    printf("bye\n");
    return false;
  } else if (SameWord(word, "stop") || SameWord(word, "ponderhit")) {
    // Nothing to stop or to hit while idle.
  } else {
    printf("info string unknown command %s\n", word);
  }
  return true;
}

void RunUcci(char* firstLine) {
  StartUciEngine();
  if (!ExecuteUcciLine(firstLine)) return;
  static char line[kUciLineSize];
  while (ReadUciLine(line, sizeof line)) {
    if (!ExecuteUcciLine(line)) return;
  }
}
