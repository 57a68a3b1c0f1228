#pragma once
// The xboard front end: parses the GUI's command lines onto the engine state.
#include <cstdio>

// Where commands come from; stdin unless a test or fuzzer hands the loop another stream.
extern FILE* protocolIn;

// Runs one command line through the loop's dispatch; false on "quit". The line may end in LF or
// CR LF (cut off in place) and have blanks before its first word.
bool ExecuteLine(char* line);
// Reads one line, without its line feed, into line (size bytes); the rest of a line too long
// for it belongs to that line and is read and dropped. False at the end of input.
bool ReadCommandLine(FILE* in, char* line, int size);
// Start-up: interrupt ignored, banner, and the engine state at its start values.
void StartEngine();

// What one step of the loop did.
enum LoopStep : int {
  kStepRead,      // read and executed a command line
  kStepMoved,     // the engine made and announced its move
  kStepResigned,  // the engine had no move: it resigned, into force mode
  kStepStopped,   // the game had no room for the engine's move: an error line, into force mode
  kStepEnded,     // "quit" or the end of input
};
// One step: the engine's turn when it is to move, else one command line from protocolIn.
LoopStep RunLoopStep();
// Runs steps until "quit" or the end of input.
void RunCommandLoop();
