// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/strength.h"

#include "search/skill.h"

// Measured in the classic style against MaxQi and Fairy-Stockfish at fixed settings, on a scale
// where MaxQi at 40 moves in 10 seconds is 1500: the even levels measured (18 and 20 pooled), the
// odd ones interpolated, kept rising (the README has the figures). Level 20 is the full engine.
// clang-format off
const int kSkillElo[21] = {
  // 0     1     2     3     4     5     6     7     8     9
   150,  370,  590,  670,  750,  850,  950, 1060, 1170, 1290,
  // 10   11    12    13    14    15    16    17    18    19    20
  1410, 1450, 1480, 1690, 1900, 1940, 1980, 2070, 2160, 2170, 2180,
};
// clang-format on

int SkillForElo(int elo) {
  int level = 0;
  while (level < kSkillMax && kSkillElo[level + 1] <= elo) level++;
  return level;
}
