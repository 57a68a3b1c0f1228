// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/nnue/accumulator.h"

#include <cstring>

#include "board/keys.h"
#include "search/full/nnue/net.h"

namespace {

// Moves an evaluation applies at most before it sums the board afresh instead: a sum over the
// board costs about as much as a dozen moves.
constexpr int kMaxWalk = 12;

inline bool SameKey(const KeyTriple& a, const KeyTriple& b) {
  return a.slotKey == b.slotKey && a.guard1 == b.guard1 && a.guard2 == b.guard2;
}
inline int CodeOf(int piece) { return IsRedPiece(piece) ? piece - 8 : piece - 9; }
inline int GridOf(Square sq) { return 9 * (SquareRow(sq) - 3) + SquareFile(sq) - 3; }

// The pieces of a board by code and grid square, in square order, and the grid square of the
// first king of each colour (-1: none).
struct BoardPieces {
  uint8_t code[90], grid[90];
  int count;
  int kingGrid[2];
};

void ListPieces(const uint8_t* squares, BoardPieces& p) {
  p.count = 0;
  p.kingGrid[0] = p.kingGrid[1] = -1;
  for (int r = 3; r <= 12; r++)
    for (int f = 3; f <= 11; f++) {
      const int piece = squares[r * 16 + f];
      if (!piece) continue;
      const int code = CodeOf(piece), grid = GridOf(r * 16 + f);
      if (code % 7 == kKing && p.kingGrid[code / 7] < 0) p.kingGrid[code / 7] = grid;
      p.code[p.count] = uint8_t(code);
      p.grid[p.count++] = uint8_t(grid);
    }
}

// The sums of one point of view over the board, read through its king's view.
void SumView(const BoardPieces& p, AccumulatorPair& a, int view) {
  const Net& net = activeNet;
  const NetView v = NetViewOf(net.layout, view, p.kingGrid[view]);
  a.views[view] = v;
  int features[90] = {};  // cleared: the compiler cannot see that count stays within 90
  for (int i = 0; i < p.count; i++) features[i] = NetFeature(view, v, p.code[i], p.grid[i]);
  NetSumFeatures(net, a.sums[view], features, p.count);
}

void SumBoard(const uint8_t* squares, AccumulatorPair& a) {
  BoardPieces p;
  ListPieces(squares, p);
  SumView(p, a, 0);
  SumView(p, a, 1);
}

// next = prev after piece moved along mv, taking captured (0: none), leaving the board after.
// Under the king layout a side whose king moved (or was taken) reads the board through another
// bucket: its sums are made afresh.
void ApplyMove(const AccumulatorPair& prev, AccumulatorPair& next, Move mv, int piece, int captured,
               const uint8_t* after) {
  const Net& net = activeNet;
  const int code = CodeOf(piece), from = GridOf(MoveFrom(mv)), to = GridOf(MoveTo(mv));
  if (net.layout != kNetKing) {  // every side reads the board as it stands: no views to keep
    for (int view = 0; view < 2; view++)
      NetMoveFeatures(net, prev.sums[view], next.sums[view], NetFeature(view, code, from), NetFeature(view, code, to),
                      captured ? NetFeature(view, CodeOf(captured), to) : -1);
    return;
  }
  for (int view = 0; view < 2; view++) {
    const int ownKing = SideMark(view) + kKing;
    if (piece == ownKing || captured == ownKing) {
      BoardPieces p;
      ListPieces(after, p);
      SumView(p, next, view);
      continue;
    }
    const NetView v = prev.views[view];
    next.views[view] = v;
    NetMoveFeatures(net, prev.sums[view], next.sums[view], NetFeature(view, v, code, from), NetFeature(view, v, code, to),
                    captured ? NetFeature(view, v, CodeOf(captured), to) : -1);
  }
}

}  // namespace

// A thread whose sums and scores are of an older net drops them before it evaluates (a helper
// thread's are its own, out of the loading thread's reach).
static void DropOwnSums(NetCaches& c) {
  for (AccumulatorPair& a : c.pairs) a.valid = 0;
  for (ScoreEntry& e : c.scoreCache) e = ScoreEntry{0, 0, 0};
  c.seenGeneration = netGeneration;
}

// Every thread, this one too, drops its own when it next evaluates: a net loaded at start costs
// no pass over sums that were never used.
void ClearNetAccumulators() { netGeneration++; }

int NetEvaluate(NetCaches& c, const BoardState& pos) {
  if (c.seenGeneration != netGeneration) DropOwnSums(c);
  ScoreEntry& entry = c.scoreCache[pos.key.slotKey & (kScoreCacheSize - 1)];
  if (entry.slotKey == pos.key.slotKey && entry.guard == pos.key.guard1 && (entry.slotKey | entry.guard))
    return entry.score;
  entry = ScoreEntry{pos.key.slotKey, pos.key.guard1, NetEvaluateStack(c, pos)};
  return entry.score;
}

// NetEvaluate without the cache.
int NetEvaluateStack(NetCaches& c, const BoardState& pos) {
  if (c.seenGeneration != netGeneration) DropOwnSums(c);
  AccumulatorPair* pairs = c.pairs;
  // Down the stack to a valid pair, undoing the moves on a scratch board to know what moved.
  int path[kMaxWalk];
  uint8_t moved[kMaxWalk];
  KeyTriple keys[kMaxWalk];
  uint8_t scratch[256];
  const uint8_t* board = pos.squares;
  KeyTriple key = pos.key;
  int n = 0, k = pos.recordCount - 1;
  for (;;) {
    AccumulatorPair& a = pairs[k];
    if (a.valid && SameKey(a.key, key)) break;
    if (k == 0 || n == kMaxWalk) {
      SumBoard(board, a);
      a.key = key;
      a.valid = 1;
      break;
    }
    const MoveRecord& rec = pos.records[k];
    keys[n] = key;
    if (rec.move == 0) {  // a null move: the same board
      moved[n] = 0;
      XorKey(key, SideToMoveKey);
    } else {
      if (board != scratch) {
        memcpy(scratch, pos.squares, sizeof scratch);
        board = scratch;
      }
      const Square from = MoveFrom(rec.move), to = MoveTo(rec.move);
      moved[n] = scratch[to];
      scratch[from] = scratch[to];
      scratch[to] = rec.captured;
      key = pos.undo[k].key;
    }
    path[n++] = k--;
  }
  // Back up, one move at a time.
  for (int j = n - 1; j >= 0; j--) {
    const int i = path[j];
    AccumulatorPair& next = pairs[i];
    if (moved[j]) {
      // The scratch board goes forward with the sums, for a side whose sums are made afresh.
      const Move mv = pos.records[i].move;
      if (activeNet.layout == kNetKing) {
        scratch[MoveTo(mv)] = moved[j];
        scratch[MoveFrom(mv)] = 0;
      }
      ApplyMove(pairs[i - 1], next, mv, moved[j], pos.records[i].captured, scratch);
    } else {
      memcpy(next.sums, pairs[i - 1].sums, sizeof next.sums);
      memcpy(next.views, pairs[i - 1].views, sizeof next.views);
    }
    next.key = keys[j];
    next.valid = 1;
  }
  const AccumulatorPair& top = pairs[pos.recordCount - 1];
  return NetOutput(activeNet, top.sums[pos.side], top.sums[1 - pos.side]);
}

int NetEvaluateFresh(const BoardState& pos) {
  static AccumulatorPair fresh;
  SumBoard(pos.squares, fresh);
  return NetOutput(activeNet, fresh.sums[pos.side], fresh.sums[1 - pos.side]);
}
