#include "search/transposition.h"

#include <sys/mman.h>

#include <cstring>

#include "board/position.h"

static TtEntry defaultTable[1 << kTtBits];
TtEntry* transpositionTable = defaultTable;
uint32_t ttMask = kTtMask;
uint8_t ttAge;
// The mapped table, when one is in use.
static void* mappedTable;
static size_t mappedBytes;

void TtClear() {
  memset(transpositionTable, 0, (size_t(ttMask) + 1) * sizeof(TtEntry));
  ttAge = 0;
}

void TtNewSearch() { ttAge++; }

int TtMegabytes() { return int(((uint64_t(ttMask) + 1) * sizeof(TtEntry)) >> 20); }

int TtResize(int megabytes) {
  int bits = kTtMinBits;
  while (bits < kTtMaxBits && (uint64_t(sizeof(TtEntry)) << (bits + 1)) <= (uint64_t(megabytes > 0 ? megabytes : 0) << 20)) bits++;
  const size_t bytes = sizeof(TtEntry) << bits;
  TtEntry* table = defaultTable;
  void* mapped = nullptr;
  if (bits > kTtBits) {
    mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return TtMegabytes();
    table = static_cast<TtEntry*>(mapped);
  }
  if (mappedTable) munmap(mappedTable, mappedBytes);
  mappedTable = mapped;
  mappedBytes = mapped ? bytes : 0;
  transpositionTable = table;
  ttMask = uint32_t((size_t(1) << bits) - 1);
  TtClear();
  return TtMegabytes();
}

void TtStore(int bound, int score, int depth, Move move) {
  TtEntry& e = transpositionTable[position.key.slotKey & ttMask];
  // Depth-preferred: a deeper result of this search is worth more than this one.
  if (e.depth > depth && e.age == ttAge) return;
  // Mates are held as the distance from this position, so that any ply can use them; repetition
  // scores belong to the path, not the position, and are kept out where possible.
  int stored = score;
  if (score > kMateBound) {
    if (!move && score <= kRepLossScore) return;
    stored = score + position.ply;
  } else if (score < -kMateBound) {
    if (!move && score >= -kRepLossScore) return;
    stored = score - position.ply;
  }
  e.depth = uint8_t(depth);
  e.bound = uint8_t(bound);
  e.score = int16_t(stored);
  e.move = uint16_t(move);
  e.age = ttAge;
  e.guard1 = position.key.guard1;
  e.guard2 = position.key.guard2;
}

int TtProbe(int alpha, int beta, int depth, int& hashMove, bool matesNeedDepth) {
  const TtEntry& e = transpositionTable[position.key.slotKey & ttMask];
  // Another position in the slot (or none): no move, no score.
  if (e.guard1 != position.key.guard1 || e.guard2 != position.key.guard2) {
    hashMove = 0;
    return kNoScore;
  }
  hashMove = e.move;
  int s = e.score;
  bool mate = false;
  if (s > kMateBound) {
    // Repetition scores carried up the tree land between the bound and kRepLossScore: never used.
    if (s < kRepLossScore) return kNoScore;
    s -= position.ply;
    mate = true;
  } else if (s < -kMateBound) {
    if (s > -kRepLossScore) return kNoScore;
    s += position.ply;
    mate = true;
  }
  // Mates hold at any depth; other scores only from a search at least as deep.
  if (e.depth < depth && (!mate || matesNeedDepth)) return kNoScore;
  // A bound helps only on its side of the window.
  if (e.bound == kBoundLower) return s >= beta ? s : kNoScore;
  if (e.bound == kBoundUpper) return s <= alpha ? s : kNoScore;
  return s;
}
