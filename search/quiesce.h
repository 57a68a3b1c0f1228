#pragma once

constexpr int kTempo = 3;

// Value sum of the side to move minus the other side's, plus a bonus for having the move.
int StaticScore();
// Resolves captures from a stand-pat score; in check every move is tried. Fail-soft.
int Quiesce(int alpha, int beta);
