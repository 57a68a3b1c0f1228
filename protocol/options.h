#pragma once
// The settings a GUI can change, the same whichever protocol sets them. Every setter takes
// effect at once for the next search; none may be called while a search runs, except
// SetPonderEnabled.

// Book moves are played (the default) or not.
void SetBookEnabled(int on);
int BookEnabled();
// The book file read at every engine reset from now on, and read at once; "" goes back to the
// usual place. False (nothing changed) for a path too long to keep.
bool SetBookFile(const char* path);
// The book file set, "" when none is.
const char* BookFile();
// Sizes the transposition table to the largest power of two entries that fits in megabytes
// MB (1 MB to 2 GB); the default is 16 MB. Returns the size in MB.
int SetHashMegabytes(int megabytes);
int HashMegabytes();
// The table is kept from one move to the next (1) or cleared before each search (0, the
// default); either way ClearHash empties it now.
void SetTableKept(int on);
int TableKept();
void ClearHash();
// Thinking on the opponent's time after the engine's move (off by default).
void SetPonderEnabled(int on);
int PonderEnabled();
// The search style, kStyleClassic (the default) or kStyleFull.
void SetStyle(int style);
int Style();
// Reads "Classic" or "Full" (any case) into style; false for anything else.
bool ParseStyle(const char* text, int& style);
// The skill level, 0 (weakest) to 20 (the full engine, the default).
void SetSkill(int level);
int Skill();
// Reads a whole number into level, clamped to 0..20 as a spin box would; false (level untouched)
// for anything that is not a number.
bool ParseSkill(const char* text, int& level);
