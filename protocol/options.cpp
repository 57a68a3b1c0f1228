#include "protocol/options.h"

#include <strings.h>

#include "book/book_file.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/transposition.h"

static int ponderEnabled;

void SetBookEnabled(int on) { bookMovesEnabled = on != 0; }
int BookEnabled() { return bookMovesEnabled; }

bool SetBookFile(const char* path) {
  if (!SetBookPath(path)) return false;
  LoadBook();
  return true;
}
const char* BookFile() { return BookPathSet(); }

int SetHashMegabytes(int megabytes) { return TtResize(megabytes); }
int HashMegabytes() { return TtMegabytes(); }

void SetTableKept(int on) { tableKept = on != 0; }
int TableKept() { return tableKept; }
void ClearHash() { TtClear(); }

void SetPonderEnabled(int on) { ponderEnabled = on != 0; }
int PonderEnabled() { return ponderEnabled; }

void SetStyle(int style) { searchStyle = style == kStyleFull ? kStyleFull : kStyleClassic; }
int Style() { return searchStyle; }

bool ParseStyle(const char* text, int& style) {
  if (!strcasecmp(text, "Classic")) {
    style = kStyleClassic;
  } else if (!strcasecmp(text, "Full")) {
    style = kStyleFull;
  } else {
    return false;
  }
  return true;
}
