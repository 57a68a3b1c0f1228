// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book_probe.h"

#include <cstdlib>

#include "board/mirror.h"
#include "board/tables.h"
#include "book/book_file.h"
#include "rules/legality.h"

// Orders a lookup key (a uint32_t) against a BookRecord's key, unsigned, for bsearch.
static int CompareBookKey(const void* key, const void* record) {
  const uint32_t a = *static_cast<const uint32_t*>(key);
  const uint32_t b = static_cast<const BookRecord*>(record)->key;
  return a > b ? 1 : a < b ? -1 : 0;
}

static const BookRecord* FindBookKey(uint32_t key) {
  return static_cast<const BookRecord*>(bsearch(&key, BookRecords, size_t(BookCount), sizeof(BookRecord), CompareBookKey));
}

int GatherBookMoves(const BoardState& pos, Move* moves, int* weights) {
  if (BookCount <= 0) return 0;
  uint32_t key = pos.key.guard2;
  bool mirrored = false;
  const BookRecord* hit = FindBookKey(key);
  if (!hit) {
    BoardState mirror;
    MirrorInto(pos, mirror);
    key = mirror.key.guard2;
    hit = FindBookKey(key);
    if (!hit) return 0;
    mirrored = true;
  }
  // bsearch may land anywhere in a run of equal keys; the run is read from its first record.
  const BookRecord* end = BookRecords + BookCount;
  while (hit > BookRecords && hit[-1].key == key) hit--;
  int count = 0;
  for (; hit < end && hit->key == key && count < kBookMaxCandidates; hit++) {
    // A stale or foreign record may name squares off the board; reflecting square 15 would
    // even give a negative destination, so such records go before anything reads the board.
    if (!kBoardSquare[hit->move & 255] || !kBoardSquare[hit->move >> 8]) continue;
    const Move mv = mirrored ? ReflectMove(hit->move) : Move(hit->move);
    if (!IsPseudoLegal(pos, mv)) continue;
    moves[count] = mv;
    weights[count] = hit->weight;
    count++;
  }
  return count;
}

Move DrawBookMove(const Move* moves, const int* weights, int count, int r) {
  for (int j = 0; j < count; j++) {
    r -= weights[j];
    if (r < 0) return moves[j];
  }
  return 0;
}

Move PickBookMove() {
  Move moves[kBookMaxCandidates];
  int weights[kBookMaxCandidates];
  const int count = GatherBookMoves(position, moves, weights);
  int total = 0;
  for (int j = 0; j < count; j++) total += weights[j];
  if (total == 0) return 0;
  return DrawBookMove(moves, weights, count, rand() % total);
}
