#include <cstdio>
#include <cstring>

#include "protocol/front_end.h"

static const char kUsage[] =
    "usage: quorvex [--help | --version]\n"
    "Quorvex is a Xiangqi engine for chess GUIs such as XBoard: started without arguments, it\n"
    "reads xboard protocol commands (or UCI or UCCI ones, when the first is uci or ucci) on\n"
    "standard input and answers on standard output. Its opening book is ../quorvex/BOOK.DAT,\n"
    "else the installed BOOK.DAT, else the one beside the program. See quorvex(6).\n";

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && !strcmp(argv[1], "--help")) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && !strcmp(argv[1], "--version")) {
      puts("Quorvex " QUORVEX_VERSION);
      return 0;
    }
    if (argc > 2)
      fputs("quorvex: too many arguments (try --help)\n", stderr);
    else
      fprintf(stderr, "quorvex: unknown argument '%s' (try --help)\n", argv[1]);
    return 2;
  }
  RunFrontEnd();
  return 0;
}
