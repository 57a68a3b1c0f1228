// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UCI front end, chosen when the GUI's first command is "uci": the engine named by "id",
// its options, "position" (also Cyclone's bare "fen ... moves ..."), "go", "stop", "ponderhit",
// "isready" and "quit". Moves are written with ranks 0..9 unless the RanksFromOne option asks
// for 1..10; FEN letters r n b a k c p (h and e too), side w, b or r.

// Runs one command line; false on "quit".
bool ExecuteUciLine(char* line);
// Answers the first line ("uci") and runs the commands that follow until "quit" or the end of
// input.
void RunUci(char* firstLine);
