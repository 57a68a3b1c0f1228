// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/post_line.h"

#include <cstdio>
#include <cstring>

#include "search/style.h"

int postEnabled;

int PostScore(int score) {
  const int mate = MateMoves(score);
  if (mate > 0) return 100000 + mate;
  if (mate < 0) return -100000 + mate;
  return 4 * score;
}

void FormatPostLine(char* buf, int size, int depth, int score, uint32_t elapsedMs, int64_t nodes, const char* line) {
  snprintf(buf, size_t(size), "%2d %6d %6.0f %8lld %s\n", depth, score, double(float(elapsedMs) / 10.0f), (long long)nodes,
           line);
}

void FormatMoves(char* buf, const Move* moves, int count) {
  char* at = buf;
  *at = 0;
  for (int i = 0; i < count; i++) {
    if (i) *at++ = ' ';
    const char* text = MoveToText(moves[i]);
    const size_t n = strlen(text);
    memcpy(at, text, n + 1);
    at += n;
  }
}

void PrintPostLine(const SearchReport& r) {
  if (!postEnabled) return;
  char moves[kMaxPly * 5 + 1], line[kMaxPly * 5 + 96];
  FormatMoves(moves, r.pv, r.pvLength);
  if (StyleOfSearch().postsSelDepth) {
    // XBoard reads the numbers between the nodes and a tab before the line: the first as the
    // selective depth, the next as the speed, the last as tablebase hits (none here).
    char more[kMaxPly * 5 + 48];
    const uint64_t nps = uint64_t(r.nodes) * 1000 / (r.elapsedMs ? r.elapsedMs : 1);
    snprintf(more, sizeof more, "%d %llu 0\t%s", r.selDepth, (unsigned long long)nps, moves);
    FormatPostLine(line, sizeof line, r.depth, PostScore(r.score), r.elapsedMs, r.nodes, more);
  } else {
    FormatPostLine(line, sizeof line, r.depth, PostScore(r.score), r.elapsedMs, r.nodes, moves);
  }
  fputs(line, stdout);
  fflush(stdout);
}
