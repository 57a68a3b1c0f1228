// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a UCI (first byte even) or UCCI (odd) GUI's side of the conversation, run
// line by line through the front end itself. The go parameters are read as sent, but the
// search is held to two plies and a few nodes (infinite and ponder kept, so the listener meets the
// lines that follow); options that would map a large table or open arbitrary files are left out.
// After every line the board must be sound, and a search must leave it as it was and choose a
// legal move.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "protocol/input.h"
#include "protocol/uci.h"
#include "protocol/uci_common.h"
#include "protocol/ucci.h"
#include "rules/legality.h"
#include "rules/perft.h"
#include "search/root.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzWorkDir("quorvex-uci-fuzz");
  return 0;
}

// True when the line's text holds the word, ignoring case.
static bool Mentions(const char* line, const char* word) {
  const size_t n = strlen(word);
  for (const char* p = line; *p; p++) {
    size_t i = 0;
    while (i < n && p[i] && (p[i] | 32) == word[i]) i++;
    if (i == n) return true;
  }
  return false;
}

// Where the line's command stands: UCCI reads its first word; UCI passes over unknown words
// until it meets a command ("joho go" is a go). -1 when there is none.
static int CommandIndex(char** tokens, int count, bool ucci) {
  static const char* const kUciCommands[] = {"uci",  "isready", "setoption", "ucinewgame", "position", "fen",
                                             "go",   "quit",    "stop",      "ponderhit",  "debug",    "register"};
  if (ucci) return count ? 0 : -1;
  for (int i = 0; i < count; i++)
    for (const char* command : kUciCommands)
      if (SameWord(tokens[i], command)) return i;
  return -1;
}

static char line[kUciLineSize], copy[kUciLineSize];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool ucci = data[0] & 1;
  static int fd = memfd_create("quorvex-uci-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || write(fd, data + 1, size - 1) != ssize_t(size - 1) || lseek(fd, 0, SEEK_SET) != 0)
    return 0;
  SetInputDescriptor(fd);
  StartUciEngine();
  uciRankBase = 0;
  static BoardState before;
  int searches = 0;
  bool restricted = false;
  while (ReadUciLine(line, sizeof line)) {
    memcpy(copy, line, sizeof line);
    // As many words as the front end splits, so that a command far into a line is seen here too
    // (a go past the 64th word once ran unbounded).
    static char* tokens[kUciMaxTokens];
    const int count = SplitTokens(copy, tokens, kUciMaxTokens);
    const int at = CommandIndex(tokens, count, ucci);
    if (at >= 0 && SameWord(tokens[at], "setoption") && (Mentions(line, "hash") || Mentions(line, "book"))) continue;
    restricted |= Mentions(line, "banmoves") || Mentions(line, "searchmoves");
    bool search = false;
    if (at >= 0 && SameWord(tokens[at], "go")) {
      GoParams go;
      if (ucci)
        ReadUcciGo(tokens + at + 1, count - at - 1, true, go);
      else
        ReadUciGo(tokens + at + 1, count - at - 1, go);
      BudgetOfGo(go);
      if (++searches > 6) break;
      snprintf(line, sizeof line, "go%s%s %s\n", go.infinite ? " infinite" : "", go.ponder ? " ponder" : "",
               go.perft ? (go.depth > 2 ? "perft 2" : "perft 1") : "depth 2 nodes 5000");
      search = !go.perft;
      before = position;
    }
    const bool more = ucci ? ExecuteUcciLine(line) : ExecuteUciLine(line);
    if (const char* fault = PositionFault(position)) Fail(fault);
    if (search) {
      if (memcmp(before.squares, position.squares, sizeof position.squares) || before.side != position.side ||
          before.key.guard2 != position.key.guard2)
        Fail("the search changed the board");
      // No move means none was legal, unless moves were banned or left out of the search.
      const Move mv = mainWorker.rootBestMove;
      if (mv && (!IsPseudoLegal(before, mv) || !PlayMove(before, mv))) Fail("the search chose an illegal move");
      if (!mv && !restricted && CountLegalMoves(before) > 0) Fail("no move chosen where there is one");
    }
    if (!more) break;
  }
  SetInputDescriptor(0);
  return 0;
}
