#pragma once
// The protocol of the run, chosen by the GUI's first command word: "uci" and "ucci" pick those
// front ends for the whole run, anything else the xboard loop, which then behaves exactly as if
// it had read that line itself. The xboard banner is therefore printed once the first line is
// in (or at the end of input) rather than before it: the other protocols must see nothing but
// their own lines.

enum FrontEnd : int { kXboardFrontEnd, kUciFrontEnd, kUcciFrontEnd };
// The front end a first command line asks for.
FrontEnd FrontEndOfLine(const char* line);
// Reads the first line, then runs the chosen front end until "quit" or the end of input.
void RunFrontEnd();
