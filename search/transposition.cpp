// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/transposition.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "board/position.h"
#include "search/worker.h"

static TtEntry defaultTable[1 << kTtBits];

// Asks for the table's memory in 2 MB pages, where the system gives them on request: a probe
// then waits for one cache miss, not for a walk of the page tables too. Only whole aligned
// pages inside the table qualify; it must be asked before the memory is first touched.
static void AskLargePages(void* table, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLarge = uintptr_t(1) << 21;
  const uintptr_t first = (uintptr_t(table) + kLarge - 1) & ~(kLarge - 1), end = (uintptr_t(table) + bytes) & ~(kLarge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)table;
  (void)bytes;
#endif
}

static const bool defaultTableAsked = (AskLargePages(defaultTable, sizeof defaultTable), true);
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

// The bits of a table that fits in megabytes MB, within the sizes the table takes.
static int TableBits(int megabytes) {
  int bits = kTtMinBits;
  while (bits < kTtMaxBits && (uint64_t(sizeof(TtEntry)) << (bits + 1)) <= (uint64_t(megabytes > 0 ? megabytes : 0) << 20)) bits++;
  return bits;
}

int TtSizeFor(int megabytes) { return int((uint64_t(sizeof(TtEntry)) << TableBits(megabytes)) >> 20); }

// The machine's memory in bytes (0 when it cannot be told).
static uint64_t MachineMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

int TtResize(int megabytes) {
  const int bits = TableBits(megabytes);
  const size_t bytes = sizeof(TtEntry) << bits;
  TtEntry* table = defaultTable;
  void* mapped = nullptr;
  if (bits > kTtBits) {
    // Clearing a table touches every page of it: one the machine cannot hold would be killed.
    const uint64_t memory = MachineMemory();
    if (memory && bytes > memory) return TtMegabytes();
    mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return TtMegabytes();
    AskLargePages(mapped, bytes);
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

// The fields of a data word.
static inline int DataDepth(uint64_t d) { return int(d & 0xFF); }
static inline int DataBound(uint64_t d) { return int(d >> 8 & 0xFF); }
static inline int DataScore(uint64_t d) { return int(int16_t(uint16_t(d >> 16))); }
static inline Move DataMove(uint64_t d) { return Move(d >> 32 & 0xFFFF); }
static inline int DataAge(uint64_t d) { return int(d >> 48 & 0xFF); }
static inline uint64_t PositionGuards(const BoardState& pos) { return uint64_t(pos.key.guard2) << 32 | pos.key.guard1; }

// Relaxed atomic loads and stores: plain moves on the machines the engine runs on, and no data
// race for the threads that share the table.
static inline uint64_t LoadWord(const uint64_t& w) { return __atomic_load_n(&w, __ATOMIC_RELAXED); }
static inline void StoreWord(uint64_t& w, uint64_t v) { __atomic_store_n(&w, v, __ATOMIC_RELAXED); }

void TtStore(int bound, int score, int depth, Move move) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  TtEntry& e = transpositionTable[pos.key.slotKey & ttMask];
  // Depth-preferred: a deeper result of this search is worth more than this one.
  const uint64_t old = LoadWord(e.data);
  if (DataDepth(old) > depth && DataAge(old) == ttAge) return;
  // Mates are held as the distance from this position, so that any ply can use them; repetition
  // scores belong to the path, not the position, and are kept out where possible.
  int stored = score;
  if (score > kMateBound) {
    if (!move && score <= kRepLossScore) return;
    stored = score + pos.ply;
  } else if (score < -kMateBound) {
    if (!move && score >= -kRepLossScore) return;
    stored = score - pos.ply;
  }
  const uint64_t data = uint64_t(uint8_t(depth)) | uint64_t(uint8_t(bound)) << 8 |
                        uint64_t(uint16_t(int16_t(stored))) << 16 | uint64_t(uint16_t(move)) << 32 | uint64_t(ttAge) << 48;
  StoreWord(e.data, data);
  StoreWord(e.check, PositionGuards(pos) ^ data);
}

int TtProbe(int alpha, int beta, int depth, int& hashMove, bool matesNeedDepth) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  const TtEntry& e = transpositionTable[pos.key.slotKey & ttMask];
  const uint64_t data = LoadWord(e.data);
  // Another position in the slot (or none, or a torn write): no move, no score.
  if ((LoadWord(e.check) ^ data) != PositionGuards(pos)) {
    hashMove = 0;
    return kNoScore;
  }
  hashMove = DataMove(data);
  int s = DataScore(data);
  bool mate = false;
  if (s > kMateBound) {
    // Repetition scores carried up the tree land between the bound and kRepLossScore: never used.
    if (s < kRepLossScore) return kNoScore;
    s -= pos.ply;
    mate = true;
  } else if (s < -kMateBound) {
    if (s > -kRepLossScore) return kNoScore;
    s += pos.ply;
    mate = true;
  }
  // Mates hold at any depth; other scores only from a search at least as deep.
  if (DataDepth(data) < depth && (!mate || matesNeedDepth)) return kNoScore;
  // A bound helps only on its side of the window.
  const int bound = DataBound(data);
  if (bound == kBoundLower) return s >= beta ? s : kNoScore;
  if (bound == kBoundUpper) return s <= alpha ? s : kNoScore;
  return s;
}

int TtHashfull() {
  int used = 0;
  for (uint32_t slot = 0; slot < 1000; slot++) {
    const uint64_t d = LoadWord(transpositionTable[slot].data);
    used += d != 0 && DataAge(d) == ttAge;
  }
  return used;
}

bool TtFind(TtFields& f) {
  const BoardState& pos = *ThisWorker().board;
  const TtEntry& e = transpositionTable[pos.key.slotKey & ttMask];
  const uint64_t data = LoadWord(e.data);
  if ((LoadWord(e.check) ^ data) != PositionGuards(pos)) return false;
  f = TtFields{DataDepth(data), DataBound(data), DataScore(data), DataMove(data), DataAge(data)};
  return true;
}

TtFields TtSlotFields(uint32_t slot) {
  const uint64_t d = LoadWord(transpositionTable[slot & ttMask].data);
  return TtFields{DataDepth(d), DataBound(d), DataScore(d), DataMove(d), DataAge(d)};
}
