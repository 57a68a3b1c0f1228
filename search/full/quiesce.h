// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a capture may add beyond the piece it takes, by placement.
constexpr int kDeltaMargin = 60;

// The full style's capture search: resolves captures from the stand-pat evaluation, passing over
// captures that cannot reach alpha and those that lose by the exchange; in check every move is
// tried. Fail-soft.
int FullQuiesce(int alpha, int beta);
