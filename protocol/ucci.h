// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UCCI front end, chosen when the GUI's first command is "ucci": the engine named by "id",
// its options (set with "setoption NAME VALUE"), "position", "banmoves", "go" with its clock in
// seconds (milliseconds once usemillisec is on), "stop", "ponderhit", "isready" and "quit",
// answered by "bye". Moves are written with ranks 0..9; FEN letters r n b a k c p.

// Runs one command line; false on "quit".
bool ExecuteUcciLine(char* line);
// Answers the first line ("ucci") and runs the commands that follow until "quit" or the end of
// input.
void RunUcci(char* firstLine);
