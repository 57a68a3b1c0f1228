// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/settings.h"

#include "rules/move_limit.h"

int searchStyle = kStyleClassic;
int bookMovesEnabled = 1;
int tableKept;
int searchRuleMoves = kDefaultRuleMoves;
