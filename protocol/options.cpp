#include "protocol/options.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "book/book_file.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/skill.h"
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

void SetSkill(int level) { SetSkillLevel(level); }
int Skill() { return skillLevel; }

bool ParseSkill(const char* text, int& level) {
  char* end;
  errno = 0;
  const long n = strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
  if (*end) return false;
  // A number too long for a long is still beyond one end of the range.
  level = errno == ERANGE ? (n < 0 ? 0 : kSkillMax) : n < 0 ? 0 : n > kSkillMax ? kSkillMax : int(n);
  return true;
}
