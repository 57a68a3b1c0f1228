#pragma once

constexpr int kTempo = 3;
// What a capture may add beyond the piece it takes, by placement, in the full style's eyes.
constexpr int kDeltaMargin = 60;

// Value sum of the side to move minus the other side's, plus a bonus for having the move.
int StaticScore();
// Resolves captures from a stand-pat score; in check every move is tried. Fail-soft.
int Quiesce(int alpha, int beta);
