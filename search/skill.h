// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Skill levels for people: below the top level the engine deepens less, stops deepening after
// fewer nodes, and, once it has searched, may play a lesser root move instead of its best.
// Analysis (an infinite search) is never weakened; book moves and single replies are played as
// at full strength.
#include "board/move.h"

constexpr int kSkillMax = 20;  // the full engine
// 0 (weakest) to kSkillMax; set between searches only.
extern int skillLevel;
// Any level, clamped to 0..kSkillMax.
void SetSkillLevel(int level);
inline bool SkillLimited() { return skillLevel < kSkillMax; }

// What a level allows: the deepest iteration, the nodes after which no further iteration is
// begun (0: no limit) and the spread of the random penalty each root move gets (search units).
struct SkillLimits {
  int depth;
  int nodes;
  int spread;
};
SkillLimits LimitsOfSkill(int level);

// Called as a search starts: the deepest iteration it may run, maxDepth or less. Notes the node
// count, which SkillNodesSpent counts from.
int SkillStartSearch(int maxDepth);
// True once the search has spent the level's nodes: no further iteration is begun.
bool SkillNodesSpent();
// A style's search of a node below the root: (alpha, beta, depth, noNull) as its alpha-beta takes.
typedef int (*NodeSearch)(int alpha, int beta, int depth, int noNull);
// A style's random number 0..2^31 - 1 for the calling thread, whose worker is w.
struct SearchWorker;
typedef int (*SkillRandom)(SearchWorker& w);
// After the iterations, below the top level and when the search was not cut off: searches the
// root moves again at depth with the style's search, each with a random penalty drawn from
// random, and returns the move whose score less its penalty is highest (best when the search is
// cut off before another move beats it). Sets the root line when the move changes.
Move SkillChooseMove(Move best, int depth, NodeSearch search, SkillRandom random);
