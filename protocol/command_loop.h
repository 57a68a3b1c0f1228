#pragma once
// The xboard front end: parses the GUI's command lines onto the engine state.
// Commands come through protocol/input: standard input unless a test or fuzzer names another
// descriptor with SetInputDescriptor.

// Runs one command line through the loop's dispatch; false on "quit".
bool ExecuteLine(char* line);
// Start-up: interrupt ignored, banner, and the engine state at its start values.
void StartEngine();

// What one step of the loop did.
enum LoopStep : int {
  kStepRead,      // read and executed a command line
  kStepMoved,     // the engine made and announced its move
  kStepResigned,  // the engine had no move: it resigned, into force mode
  kStepStopped,   // the engine's search was dropped by a command, which runs next
  kStepEnded,     // "quit" or the end of input
};
// One step: the engine's turn when it is to move, else one command line.
LoopStep RunLoopStep();
// Runs steps until "quit" or the end of input.
void RunCommandLoop();
