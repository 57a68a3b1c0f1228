// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The xboard front end: parses the GUI's command lines onto the engine state.
// Commands come through protocol/input: standard input unless a test or fuzzer names another
// descriptor with SetInputDescriptor.

// Runs one command line through the loop's dispatch; false on "quit". The line may end in LF or
// CR LF (cut off in place) and have blanks before its first word.
bool ExecuteLine(char* line);
// Start-up: interrupt ignored, banner, and the engine state at its start values.
void StartEngine();

// What one step of the loop did.
enum LoopStep : int {
  kStepRead,      // read and executed a command line
  kStepMoved,     // the engine made and announced its move
  kStepResigned,  // the engine had no move: it resigned, into force mode
  kStepStopped,   // the game had no room for the engine's move: an error line, into force mode
  kStepDropped,   // a search (the engine's turn, pondering, analysis) ended without a move; the
                  // line that ended it runs next
  kStepEnded,     // "quit" or the end of input
};
// One step: the engine's turn when it is to move, else one command line (or, with none waiting,
// pondering or analysis when due).
LoopStep RunLoopStep();
// Runs steps until "quit" or the end of input.
void RunCommandLoop();
