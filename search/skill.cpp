// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/skill.h"

#include <cstdint>

#include "board/position.h"
#include "rules/movegen.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/transposition.h"

int skillLevel = kSkillMax;

// Nodes counted before the running search began.
static int64_t nodesAtStart;

// The level weakens the search that plays a move; analysis (an infinite search) shows the full
// engine.
static bool Weakened() { return SkillLimited() && !ThisWorker().searchLimits.infinite; }

void SetSkillLevel(int level) { skillLevel = level < 0 ? 0 : level > kSkillMax ? kSkillMax : level; }

// Each level down takes away half an iteration, a fraction of the nodes and adds to the random
// penalty, so neighbouring levels differ a little and five apart a player feels it. The top level
// has no limits.
SkillLimits LimitsOfSkill(int level) {
  if (level >= kSkillMax) return SkillLimits{kMaxPly, 0, 0};
  if (level < 0) level = 0;
  const int weakness = kSkillMax - level;
  return SkillLimits{1 + level / 2, 1000 << (level / 2), weakness * weakness / 2};
}

int SkillStartSearch(int maxDepth) {
  SearchWorker& w = ThisWorker();
  nodesAtStart = w.nodeCount;
  if (!Weakened()) return maxDepth;
  const int depth = LimitsOfSkill(skillLevel).depth;
  return maxDepth < depth ? maxDepth : depth;
}

bool SkillNodesSpent() {
  SearchWorker& w = ThisWorker();
  if (!Weakened()) return false;
  const int nodes = LimitsOfSkill(skillLevel).nodes;
  return nodes > 0 && w.nodeCount - nodesAtStart >= nodes;
}

// The move's score from the root, searched as the root searches it (checks extended): in the
// whole window when wholeWindow is set, else first in a null window at target and fully only
// when it scores above.
static int ScoreRootMove(NodeSearch search, int depth, bool wholeWindow, int target) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const int newDepth = pos.records[pos.recordCount - 1].inCheck ? depth : depth - 1;
  if (wholeWindow) return -search(-kMateScore, kMateScore, newDepth, 1);
  int s = -search(-target - 1, -target, newDepth, 0);
  if (s > target) s = -search(-kMateScore, -target, newDepth, 1);
  return s;
}

Move SkillChooseMove(Move best, int depth, NodeSearch search, SkillRandom random) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const int spread = LimitsOfSkill(skillLevel).spread;
  if (!Weakened() || !best || depth < 1 || spread <= 0) return best;
  int moves[kMaxMoves];
  const int count = ListMoves(pos, moves, 0);
  // The best move first, so that each other one needs only a null window to be turned down.
  for (int i = 0; i < count; i++)
    if (moves[i] == best) {
      moves[i] = moves[0];
      moves[0] = best;
    }
  Move chosen = best;
  int chosenValue = -kMateScore;  // the chosen move's score less its penalty
  bool first = true;
  for (int i = 0; i < count; i++) {
    const Move m = moves[i];
    const int penalty = random(w) % (spread + 1);
    if (Excluded(m)) continue;
    const int target = chosenValue + penalty;
    if (!first && target >= kMateScore - 1) continue;  // no score can beat it
    if (!PlayMove(pos, m)) continue;
    const int s = ScoreRootMove(search, depth, first, target);
    TakeBackMove(pos);
    // Cut off (by the clock or the GUI): the unfinished move's score means nothing.
    if (w.searchAborted) break;
    if (!first && s <= target) continue;
    first = false;
    chosenValue = s - penalty;
    if (m == chosen) continue;
    chosen = m;
    SetRootLine(w, m);
  }
  return chosen;
}
