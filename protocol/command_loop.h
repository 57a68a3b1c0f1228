#pragma once
#include <cstdint>
#include <cstdio>

// Protocol state: whose turn it is (1 white/red, 2 black), which colour the engine plays
// (0 none: force mode) and the clock, times in milliseconds.
extern int turnColour;
extern int engineColour;
extern int movesPerPeriod;
extern int baseTimeMs;
extern int incrementMs;
extern int movesToGo;
extern int timeLeftMs;

// Where commands come from; stdin unless a test or fuzzer hands the loop another stream.
extern FILE* protocolIn;

// Reseeds the random generator, rebuilds the key tables, reloads the book and sets up the grid
// (or the start position when grid is null) on the global position.
void ResetEngine(const uint8_t* grid);
// Echoes the move's value and makes it; false when it is refused.
bool ApplyOpponentMove(const char* text);
// Runs one command line through the loop's dispatch; false on "quit". The line may end in LF or
// CR LF (cut off in place) and have blanks before its first word.
bool ExecuteLine(char* line);
// Reads one line, without its line feed, into line (size bytes); the rest of a line too long
// for it belongs to that line and is read and dropped. False at the end of input.
bool ReadCommandLine(FILE* in, char* line, int size);
// Start-up: interrupt ignored, banner, reset and loop state at their start values.
void StartEngine();
// Reads and executes commands, running the engine turn whenever it is the engine's move, until
// "quit" or the end of input.
void RunCommandLoop();
