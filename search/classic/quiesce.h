// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The classic capture search: resolves captures from the stand-pat score (StaticScore); in
// check every move is tried. Fail-soft.
int Quiesce(int alpha, int beta);
