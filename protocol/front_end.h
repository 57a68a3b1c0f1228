// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol of the run, chosen by the GUI's first command word: "uci" and "ucci" pick those
// front ends for the whole run, anything else the xboard loop, which then behaves exactly as if
// it had read that line itself. UCI and UCCI must see nothing but their own lines, however long
// their GUI waits before it speaks: on a pipe the xboard banner (and the book line after it)
// waits for a first line that is not theirs. A person at a terminal gets the banner at once.

enum FrontEnd : int { kXboardFrontEnd, kUciFrontEnd, kUcciFrontEnd };
// The front end a first command line asks for.
FrontEnd FrontEndOfLine(const char* line);
// Reads the first line, then runs the chosen front end until "quit" or the end of input.
void RunFrontEnd();
