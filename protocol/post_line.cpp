// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/post_line.h"

#include <cstdio>
#include <cstring>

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
  char moves[kMaxPly * 5 + 1], line[kMaxPly * 5 + 64];
  FormatMoves(moves, r.pv, r.pvLength);
  FormatPostLine(line, sizeof line, r.depth, PostScore(r.score), r.elapsedMs, r.nodes, moves);
  fputs(line, stdout);
  fflush(stdout);
}
