// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/bench.h"
#include "protocol/front_end.h"
#include "protocol/options.h"
#include "search/search_state.h"

// Turns the command line into one run of the engine, either the bench or the front end that serves
// a GUI. The argument loop in main only gathers a style and a bench depth, so the two may come in
// either order and the last of several styles wins. A bad argument ends the program with status 2
// before any setting is applied. Once the loop is through, the style is set first and the chosen
// run follows.
static const char kUsage[] =
    "usage: quorvex [--style classic|full] [bench [DEPTH]] | --help | --version\n"
    "Quorvex is a Xiangqi engine for chess GUIs such as XBoard: started without arguments, it\n"
    "reads xboard protocol commands (or UCI or UCCI ones, when the first is uci or ucci) on\n"
    "standard input and answers on standard output. Its opening book is ../quorvex/BOOK.DAT,\n"
    "else the installed BOOK.DAT, else the one beside the program. See quorvex(6).\n"
    "  --style classic|full  the style it plays in from the start: Classic or Full, the\n"
    "                        stronger one (the Style option changes it later); without it\n"
    "                        xboard starts in Classic, UCI and UCCI in Full\n"
    "  bench [DEPTH]         searches the bench positions to DEPTH (default 7) in the style\n"
    "                        given (Full unless --style says otherwise) and prints the node\n"
    "                        count, the style's signature, and the nodes per second\n";

int main(int argc, char** argv) {
  // -1 stands for no style named; ParseStyle writes here only when it succeeds.
  int style = -1;
  int benchDepth = 0;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (argc == 2 && !strcmp(arg, "--help")) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && !strcmp(arg, "--version")) {
      puts("Quorvex " QUORVEX_VERSION);
      return 0;
    }
    const char* name = nullptr;
    // A closing "--style" has no value to take, so name stays null and the error chain below
    // reports it.
    if (!strcmp(arg, "--style") && i + 1 < argc)
      name = argv[++i];
    else if (!strncmp(arg, "--style=", 8))
      name = arg + 8;
    if (name) {
      if (!ParseStyle(name, style)) {
        fprintf(stderr, "quorvex: no style '%s': classic or full (try --help)\n", name);
        return 2;
      }
      continue;
    }
    // "bench [DEPTH]": the bench's signature and speed, as testing tools run it.
    if (!strcmp(arg, "bench") && benchDepth == 0) {
      // Nonzero from here on, which also makes a second "bench" an unknown argument.
      benchDepth = kBenchDefaultDepth;
      // Only a digit claims the next argument: "bench --style full" keeps the default depth, and
      // "bench 0" is refused below.
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
        benchDepth = atoi(argv[++i]);
        if (benchDepth < 1 || benchDepth > kMaxPly) {
          fprintf(stderr, "quorvex: bench depth %s: 1 to %d (try --help)\n", argv[i], kMaxPly);
          return 2;
        }
      }
      continue;
    }
    if (!strcmp(arg, "--style"))
      fputs("quorvex: --style wants classic or full (try --help)\n", stderr);
    else if (!strcmp(arg, "--help") || !strcmp(arg, "--version"))
      fputs("quorvex: too many arguments (try --help)\n", stderr);
    else
      fprintf(stderr, "quorvex: unknown argument '%s' (try --help)\n", arg);
    return 2;
  }
  // Must precede StartInStyle, which leaves a style from the command line alone.
  if (style >= 0) SetCommandLineStyle(style);
  // The bench runs the strong style unless the command line names one.
  if (benchDepth) {
    StartInStyle(kStyleFull);
    return RunBench(benchDepth, nullptr, true);
  }
  RunFrontEnd();
  return 0;
}
