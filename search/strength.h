// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A playing strength in Elo, mapped onto the skill levels by a measured table (the README
// publishes it, with how each figure was had).

// The Elo each skill level plays at, 0..kSkillMax, rising: a GUI's UCI_Elo is met by the level
// nearest below it.
extern const int kSkillElo[21];
// The range a GUI may ask for: level 0's Elo to the full engine's.
constexpr int kEloMin = 150;
constexpr int kEloMax = 2180;
// The highest level whose Elo is at most elo (level 0 below its own).
int SkillForElo(int elo);
