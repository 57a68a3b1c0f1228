#include "search/strength.h"

#include "search/skill.h"

// Measured against MaxQi and Fairy-Stockfish at fixed settings, on a scale where MaxQi at 40
// moves in 10 seconds is 1500; the levels between the measured ones are interpolated (the README
// says which). Level 20 is the full engine, as strong as the clock lets it be.
// clang-format off
const int kSkillElo[21] = {
  //  0     1     2     3     4     5     6     7     8     9
    600,  670,  740,  810,  880,  945, 1010, 1075, 1140, 1220,
  // 10    11    12    13    14    15    16    17    18    19    20
   1300, 1380, 1460, 1610, 1760, 1910, 2060, 2120, 2180, 2240, 2300,
};
// clang-format on

int SkillForElo(int elo) {
  int level = 0;
  while (level < kSkillMax && kSkillElo[level + 1] <= elo) level++;
  return level;
}
