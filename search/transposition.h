// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "board/move.h"

enum : int { kBoundUpper = 1, kBoundLower = 2, kBoundExact = 3 };

// Scores: a side mated at ply p scores p - kMateScore; beyond kMateBound is mate range; a
// repetition lost by perpetual check scores p - kRepLossScore. Every score a search returns lies
// within -kMateScore..kMateScore, so kNoScore, outside it, can only mean "no score".
constexpr int kMateScore = 10000;
constexpr int kMateBound = 9800;
constexpr int kRepLossScore = 9900;
constexpr int kNoScore = -30000;
// Every static score stays within this much of 0, well clear of the mate range, whatever a
// set-up board holds.
constexpr int kEvalLimit = kMateBound - 800;

// One slot per position, 16 bytes in two words, from the low bits up:
//   data:  depth(8) bound(8) score(16) move(16) age(8) (padding 8)
//   check: (guard2(32) << 32 | guard1(32)) ^ data
// The slot number is the low bits of slotKey (20 of them at the default size); the guards
// confirm the position. age is the search that wrote the entry, which matters only when the
// table is kept from one search to the next. Search threads share the table without locks,
// each word read and written whole: a slot torn by two threads writing at once has a check
// word that matches neither position's guards, and reads as empty.
struct TtEntry {
  uint64_t data;
  uint64_t check;
};
static_assert(sizeof(TtEntry) == 16, "the table's size and the layout above assume 16 bytes");

// The default table: 2^20 entries (16 MB) in a static array.
constexpr int kTtBits = 20;
constexpr uint32_t kTtMask = (1u << kTtBits) - 1;
// Sizes TtResize accepts: 2^16 entries (1 MB) to 2^32 (64 GB), all that a 32-bit slotKey
// reaches.
constexpr int kTtMinBits = 16;
constexpr int kTtMaxBits = 32;
// The table in use and its slot mask (entries - 1).
extern TtEntry* transpositionTable;
extern uint32_t ttMask;
// Search number stamped into new entries; an older entry gives way to any new one.
extern uint8_t ttAge;

// Starts loading the slot of a position with this slotKey into the cache, so that its probe,
// a few hundred instructions later, does not wait for memory.
inline void TtPrefetch(uint32_t slotKey) { __builtin_prefetch(&transpositionTable[slotKey & ttMask]); }

void TtClear();
// Makes the table the largest power of two entries that fits in megabytes MB (within the sizes
// above), cleared. Up to the default size it uses the static array; a larger table is mapped
// here, once, and the old one unmapped: call it between searches, never during one. When the
// memory cannot be had (a table larger than the machine's memory is never tried) the table
// stays as it was. Returns the table's size in MB.
int TtResize(int megabytes);
// The size in MB that TtResize(megabytes) makes when the memory is there.
int TtSizeFor(int megabytes);
// Table size in MB.
int TtMegabytes();
// How full the table is, per mille: the share of its first 1000 slots written by this search
// (UCI's hashfull).
int TtHashfull();
// The next search keeps the table: entries written from now on are the newer ones.
void TtNewSearch();
// Records the global position's result; a deeper entry of the same search in the slot is
// kept. Mate scores are stored relative to the position; repetition scores without a move are
// not stored.
void TtStore(int bound, int score, int depth, Move move);
// The fields of a slot as stored (score as held, mates relative to the position), for tests and
// tools that look into the table.
struct TtFields {
  int depth, bound, score;
  Move move;
  int age;
};
TtFields TtSlotFields(uint32_t slot);
// The global position's entry as stored, when its slot holds it (false otherwise): for a search
// that weighs the entry's depth and bound itself. Mate scores are left as stored.
bool TtFind(TtFields& fields);
// A usable score for the global position, or kNoScore; hashMove gets the stored move of a
// matching entry (0 otherwise) in every case. A mate score is used from any depth unless
// matesNeedDepth (a search that prunes may have passed over a shorter mate: the full style).
int TtProbe(int alpha, int beta, int depth, int& hashMove, bool matesNeedDepth = false);
