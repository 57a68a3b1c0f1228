// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: failing loudly on a broken invariant, and a working folder laid
// out as the engine expects (<tmp>/quorvex, so that ../quorvex/BOOK.DAT is the folder's
// BOOK.DAT), removed again at exit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static inline void Fail(const char* what) {
  fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}

static char fuzzWorkDir[64];

// Leaves nothing behind in /tmp; a folder that still holds files (worker logs) stays.
static inline void RemoveFuzzWorkDir() {
  char path[512];
  snprintf(path, sizeof path, "%s/quorvex/BOOK.DAT", fuzzWorkDir);
  unlink(path);
  snprintf(path, sizeof path, "%s/quorvex", fuzzWorkDir);
  rmdir(path);
  rmdir(fuzzWorkDir);
}

// Makes and enters <tmp>/<name>-XXXXXX/quorvex, and silences stdout unless QUORVEX_FUZZ_ECHO is set.
static inline void EnterFuzzWorkDir(const char* name) {
  snprintf(fuzzWorkDir, sizeof fuzzWorkDir, "/tmp/%s-XXXXXX", name);
  if (!mkdtemp(fuzzWorkDir)) abort();
  char path[512];
  snprintf(path, sizeof path, "%s/quorvex", fuzzWorkDir);
  if (mkdir(path, 0700) || chdir(path)) abort();
  atexit(RemoveFuzzWorkDir);
  if (!getenv("QUORVEX_FUZZ_ECHO") && !freopen("/dev/null", "w", stdout)) abort();
}
