#include "protocol/ucci.h"

#include <cstdio>
#include <cstring>

#include "protocol/options.h"
#include "protocol/uci_common.h"
#include "search/search_state.h"

// Times of "go" in milliseconds rather than seconds.
static bool useMillisec;

static void PrintIdentity() {
  printf("id name Quorvex 0.6\n");
  printf("id author Veldor\n");
  printf("option usemillisec type check default false\n");
  printf("option usebook type check default true\n");
  printf("option bookfiles type string default <empty>\n");
  printf("option hashsize type spin default %d min 1 max 2048\n", HashMegabytes());
  printf("option keephash type check default false\n");
  printf("option ponder type check default false\n");
  printf("option newgame type button\n");
  printf("option style type combo default %s var Classic var Full\n", Style() == kStyleFull ? "Full" : "Classic");
  printf("option skill type spin default %d min 0 max 20\n", Skill());
  printf("ucciok\n");
}

static bool IsTrue(const char* value) {
  return SameWord(value, "true") || SameWord(value, "on") || SameWord(value, "1");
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
  if (SameWord(name, "usemillisec")) {
    useMillisec = IsTrue(value);
  } else if (SameWord(name, "usebook")) {
    SetBookEnabled(IsTrue(value));
  } else if (SameWord(name, "bookfiles")) {
    // A path may hold blanks: it is the rest of the line after the name.
    const char* path = raw + strlen(tokens[0]);
    while (*path == ' ' || *path == '\t') path++;
    char buf[4096];
    snprintf(buf, sizeof buf, "%s", path);
    char* end = buf + strlen(buf);
    while (end > buf && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
    SetEngineBookFile(buf);
  } else if (SameWord(name, "hashsize") || SameWord(name, "Hash")) {
    SetEngineHash(value);
  } else if (SameWord(name, "keephash")) {
    SetTableKept(IsTrue(value));
  } else if (SameWord(name, "style") || SameWord(name, "Style")) {
    int style;
    if (ParseStyle(value, style))
      SetStyle(style);
    else
      printf("info string no style %s\n", value);
  } else if (SameWord(name, "skill")) {
    int level;
    if (ParseSkill(value, level))
      SetSkill(level);
    else
      printf("info string no skill %s\n", value);
  } else if (SameWord(name, "newgame")) {
    StartNewUciGame();
  } else if (SameWord(name, "ponder") || SameWord(name, "Threads") || SameWord(name, "UCI_Variant")) {
    // Pondering is the GUI's "go ponder"; one thread; xiangqi only.
  } else {
    printf("info string no option %s\n", name);
  }
}

static void Go(char** tokens, int count) {
  GoParams go;
  ReadUcciGo(tokens, count, useMillisec, go);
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
