// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/evaluate.h"

#include <cstring>

#include "board/tables.h"
#include "search/classic/evaluate.h"
#include "search/full/eval_terms.h"
#include "search/full/eval_weights.h"
#include "search/full/nnue/accumulator.h"
#include "search/full/nnue/net.h"
#include "search/transposition.h"
#include "search/worker.h"

static_assert(kNetScoreLimit == kEvalLimit, "a net's score keeps to the evaluation's bound");

const char* const kEvalTermName[kEvalTermCount] = {
    "Advisor",        "Elephant",        "Horse",          "Rook",           "Cannon",
    "PawnCrossed",    "PawnCentral",     "PawnPair",       "PawnBottom",     "RookMobility",
    "RookOpenFile",   "HorseMobility",   "HorseLegBlocked", "HorseTrapped",  "HorseEdge",
    "CannonMobility", "CannonCapture",   "HollowCannon",   "BottomCannon",   "ZoneRook",
    "ZoneHorse",      "ZoneCannon",      "ZonePawn",       "AdvisorMissing", "ElephantMissing",
    "KingRaised",     "AdvisorsLinked",  "ElephantsLinked", "RooksLinked",
};

namespace {

// A set-up board may hold 89 pieces of one side.
constexpr int kMaxPieces = 90;

// What one side's scan tells the other: its pieces that can attack a palace, and its guards.
struct SideCounts {
  int attackers;  // rooks, horses and cannons
  int rooks;
  int advisors, elephants;
};

// Rank counted from the side's own back rank (0) to the enemy's (9).
inline int OwnRank(Square sq, int s) { return s == kRed ? 12 - SquareRow(sq) : SquareRow(sq) - 3; }

// Files c..g on the enemy's three back ranks: where pieces threaten the palace.
inline bool NearEnemyPalace(Square sq, int s) {
  const int file = SquareFile(sq);
  return OwnRank(sq, s) >= 7 && file >= 5 && file <= 9;
}

// The engine's sink: the weighted sums, middle game and end game.
struct WeightSink {
  int mg = 0, eg = 0;
  void Add(int term, int s, int count) {
    const int v = s == kRed ? count : -count;
    mg += kEvalWeight[term][0] * v;
    eg += kEvalWeight[term][1] * v;
  }
  void AddSquare(int kind, int index, int s) {
    const int v = s == kRed ? 1 : -1;
    mg += kSquareWeight[kind][0][index] * v;
    eg += kSquareWeight[kind][1][index] * v;
  }
};

// The tuner's sink: the counts themselves.
struct TraceSink {
  EvalTrace& trace;
  void Add(int term, int s, int count) { trace.term[term] += s == kRed ? count : -count; }
  void AddSquare(int kind, int index, int s) {
    trace.square[trace.squares] = int16_t(kind * kSquareCount + index);
    trace.squareSign[trace.squares++] = int8_t(s == kRed ? 1 : -1);
  }
};

// The board's occupancy by line, with two set bits (edge marks) past either end of the line, so
// that looking along a line always meets a piece or a mark: rows[r] has bit f + 2 for a piece
// on file 3 + f of row 3 + r, files[f] bit r + 2 for that piece.
struct Lines {
  unsigned rows[10], files[9];
};

// What lies along a line from bit p (a piece's own bit): the first and second set bit above
// and below it, as bit numbers. Bit numbers 0, 1 and past the line's end are the edge marks.
struct LineEnds {
  int lo1, lo2, hi1, hi2;
};
inline LineEnds LookAlong(unsigned m, int p) {
  const unsigned above = m >> (p + 1), below = m & ((1u << p) - 1);
  LineEnds e;
  e.hi1 = p + 1 + __builtin_ctz(above);
  e.hi2 = p + 1 + __builtin_ctz(above & (above - 1));
  e.lo1 = 31 - __builtin_clz(below);
  e.lo2 = 31 - __builtin_clz(below & ~(1u << e.lo1));
  return e;
}
// The square of bit x of the line through row r or file f; an edge mark lands in the margin,
// which is empty.
inline Square RowSquare(int row, int x) { return row * 16 + 1 + x; }
inline Square FileSquare(int file, int x) { return (x + 1) * 16 + file; }

// The terms of one side's pieces (its squares in board order), but for the guards against the
// other side's attackers, which need both sides' counts.
template <class Sink>
SideCounts ScoreSide(const uint8_t* b, const Lines& lines, const uint8_t* pieces, int n, int s, Square ownKing,
                     Square foeKing, Sink& sink) {
  const int ownMark = SideMark(s), foeMark = FoeMark(s);
  int advisors = 0, elephants = 0, horses = 0, rooks = 0, cannons = 0;
  int advisorsLinked = 0, elephantsLinked = 0;
  int horseMobility = 0, blocked = 0, trapped = 0, edge = 0, horseZone = 0;
  int cannonMobility = 0, captures = 0, hollow = 0, bottom = 0, cannonZone = 0;
  int crossed = 0, central = 0, pairs = 0, last = 0, pawnZone = 0;
  unsigned pawnFiles = 0;
  uint8_t rookAt[kMaxPieces];

  for (int i = 0; i < n; i++) {
    const Square sq = pieces[i];
    const int kind = b[sq] & 7;
    sink.AddSquare(kind, SquareIndex(sq, s), s);
    switch (kind) {
      case kAdvisor:
        // A pair guarding each other is counted from the one on the lower row.
        advisors++;
        advisorsLinked += (b[sq + 15] == ownMark + kAdvisor) + (b[sq + 17] == ownMark + kAdvisor);
        break;
      case kElephant:
        elephants++;
        elephantsLinked += (b[sq + 30] == ownMark + kElephant && !b[sq + 15]) +
                           (b[sq + 34] == ownMark + kElephant && !b[sq + 17]);
        break;
      case kHorse: {
        horses++;
        int moves = 0;
        for (int j = 0; j < 4; j++) {
          const Square leg = sq + kOrthogonalDelta[j];
          const Square t0 = sq + kHorseDeltaByLeg[j][0], t1 = sq + kHorseDeltaByLeg[j][1];
          const int reach = kBoardSquare[t0] + kBoardSquare[t1];
          if (b[leg]) {
            blocked += reach != 0;
            continue;
          }
          moves += (kBoardSquare[t0] && !(b[t0] & ownMark)) + (kBoardSquare[t1] && !(b[t1] & ownMark));
        }
        horseMobility += moves;
        trapped += moves <= 1;
        edge += SquareFile(sq) == 3 || SquareFile(sq) == 11;
        horseZone += NearEnemyPalace(sq, s);
        break;
      }
      case kRook:
        rookAt[rooks++] = uint8_t(sq);
        break;
      case kCannon: {
        cannons++;
        const int row = SquareRow(sq), file = SquareFile(sq);
        const LineEnds h = LookAlong(lines.rows[row - 3], file - 1);
        const LineEnds v = LookAlong(lines.files[file - 3], row - 1);
        cannonMobility += h.hi1 - h.lo1 - 2 + v.hi1 - v.lo1 - 2;
        captures += !!(b[RowSquare(row, h.hi2)] & foeMark) + !!(b[RowSquare(row, h.lo2)] & foeMark);
        captures += !!(b[FileSquare(file, v.hi2)] & foeMark) + !!(b[FileSquare(file, v.lo2)] & foeMark);
        // The first piece met is the enemy king itself: nothing can step between without
        // becoming the screen of a check.
        hollow += (RowSquare(row, h.hi1) == foeKing) + (RowSquare(row, h.lo1) == foeKing);
        hollow += (FileSquare(file, v.hi1) == foeKing) + (FileSquare(file, v.lo1) == foeKing);
        bottom += OwnRank(sq, s) == 9;
        cannonZone += NearEnemyPalace(sq, s);
        break;
      }
      case kPawn: {
        const int rank = OwnRank(sq, s), file = SquareFile(sq);
        pawnFiles |= 1u << file;
        if (rank < 5) break;
        crossed++;
        central += file >= 6 && file <= 8 && rank < 9;
        pairs += b[sq + 1] == ownMark + kPawn;
        last += rank == 9;
        pawnZone += NearEnemyPalace(sq, s);
        break;
      }
      default:
        break;
    }
  }

  // Rooks last: an open file wants the pawns known.
  int rookMobility = 0, openFile = 0, rookZone = 0, rooksLinked = 0;
  for (int i = 0; i < rooks; i++) {
    const Square r = rookAt[i];
    const int row = SquareRow(r), file = SquareFile(r);
    const LineEnds h = LookAlong(lines.rows[row - 3], file - 1);
    const LineEnds v = LookAlong(lines.files[file - 3], row - 1);
    rookMobility += h.hi1 - h.lo1 - 2 + v.hi1 - v.lo1 - 2;
    rookMobility += !!(b[RowSquare(row, h.hi1)] & foeMark) + !!(b[RowSquare(row, h.lo1)] & foeMark);
    rookMobility += !!(b[FileSquare(file, v.hi1)] & foeMark) + !!(b[FileSquare(file, v.lo1)] & foeMark);
    // A pair of rooks seeing each other is counted from the lower one.
    rooksLinked += (b[RowSquare(row, h.hi1)] == ownMark + kRook) + (b[FileSquare(file, v.hi1)] == ownMark + kRook);
    openFile += !(pawnFiles >> file & 1);
    rookZone += NearEnemyPalace(r, s);
  }

  sink.Add(kTermAdvisor, s, advisors);
  sink.Add(kTermElephant, s, elephants);
  sink.Add(kTermHorse, s, horses);
  sink.Add(kTermRook, s, rooks);
  sink.Add(kTermCannon, s, cannons);
  sink.Add(kTermPawnCrossed, s, crossed);
  sink.Add(kTermPawnCentral, s, central);
  sink.Add(kTermPawnPair, s, pairs);
  sink.Add(kTermPawnBottom, s, last);
  sink.Add(kTermRookMobility, s, rookMobility);
  sink.Add(kTermRookOpenFile, s, openFile);
  sink.Add(kTermHorseMobility, s, horseMobility);
  sink.Add(kTermHorseLegBlocked, s, blocked);
  sink.Add(kTermHorseTrapped, s, trapped);
  sink.Add(kTermHorseEdge, s, edge);
  sink.Add(kTermCannonMobility, s, cannonMobility);
  sink.Add(kTermCannonCapture, s, captures);
  sink.Add(kTermHollowCannon, s, hollow);
  sink.Add(kTermBottomCannon, s, bottom);
  sink.Add(kTermZoneRook, s, rookZone);
  sink.Add(kTermZoneHorse, s, horseZone);
  sink.Add(kTermZoneCannon, s, cannonZone);
  sink.Add(kTermZonePawn, s, pawnZone);
  sink.Add(kTermKingRaised, s, ownKing && OwnRank(ownKing, s) > 0);
  sink.Add(kTermAdvisorsLinked, s, advisorsLinked);
  sink.Add(kTermElephantsLinked, s, elephantsLinked);
  sink.Add(kTermRooksLinked, s, rooksLinked);
  return SideCounts{rooks + horses + cannons, rooks, advisors, elephants};
}

// The palace's guards against what can attack it: lost advisors and elephants count the more,
// the more rooks, horses and cannons the other side has.
template <class Sink>
void ScoreGuards(const SideCounts& own, const SideCounts& foe, int s, Sink& sink) {
  sink.Add(kTermAdvisorMissing, s, (own.advisors < 2 ? 2 - own.advisors : 0) * foe.attackers);
  sink.Add(kTermElephantMissing, s, (own.elephants < 2 ? 2 - own.elephants : 0) * foe.attackers);
}

// One scan of the board into the two sides' piece lists and the line occupancy, then each
// side's terms; returns the phase.
template <class Sink>
int ScoreBoard(const BoardState& pos, Sink& sink) {
  uint8_t pieces[2][kMaxPieces];
  int count[2] = {0, 0};
  Lines lines;
  for (int f = 0; f < 9; f++) lines.files[f] = 3u | 3u << 12;
  const uint8_t* b = pos.squares;
  for (int row = 3; row <= 12; row++) {
    // Files a..h in one word: a byte's top bit tells whether it holds a piece, and one multiply
    // gathers the eight flags; file i comes on its own.
    uint64_t word;
    memcpy(&word, b + row * 16 + 3, 8);
    const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t flags = (((word & low) + low) | word) & ~low;
    unsigned occupied = unsigned((flags >> 7) * 0x0102040810204080ull >> 56) | (b[row * 16 + 11] != 0) << 8;
    lines.rows[row - 3] = occupied << 2 | 3u | 3u << 11;
    for (; occupied; occupied &= occupied - 1) {
      const int f = __builtin_ctz(occupied);
      const Square sq = row * 16 + 3 + f;
      lines.files[f] |= 1u << (row - 1);
      // Written to both lists, kept by one: no branch on the colour.
      const int black = b[sq] >> 4;
      pieces[0][count[0]] = pieces[1][count[1]] = uint8_t(sq);
      count[0] += 1 - black;
      count[1] += black;
    }
  }
  const SideCounts red = ScoreSide(b, lines, pieces[kRed], count[kRed], kRed, pos.kingSquare[kRed],
                                   pos.kingSquare[kBlack], sink);
  const SideCounts black = ScoreSide(b, lines, pieces[kBlack], count[kBlack], kBlack, pos.kingSquare[kBlack],
                                     pos.kingSquare[kRed], sink);
  ScoreGuards(red, black, kRed, sink);
  ScoreGuards(black, red, kBlack, sink);
  const int phase = 2 * (red.attackers + red.rooks + black.attackers + black.rooks);
  return phase < kPhaseMax ? phase : kPhaseMax;
}

}  // namespace

void TraceEvaluation(const BoardState& pos, EvalTrace& trace) {
  for (int t = 0; t < kEvalTermCount; t++) trace.term[t] = 0;
  trace.squares = 0;
  TraceSink sink{trace};
  trace.phase = ScoreBoard(pos, sink);
  trace.pieceSquare = pos.redSum - pos.blackSum;
}

// The full evaluation for red, kept clear of the mate range whatever a set-up board holds.
static int RedScore() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  WeightSink sink;
  const int phase = ScoreBoard(pos, sink);
  int red = pos.redSum - pos.blackSum + (sink.mg * phase + sink.eg * (kPhaseMax - phase)) / kPhaseMax;
  if (red > kEvalLimit) red = kEvalLimit;
  if (red < -kEvalLimit) red = -kEvalLimit;
  return red;
}

int EvaluateFull() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (netLoaded) return NetEvaluate(w.net, pos);
  EvalCacheEntry& entry = w.evalCache[pos.key.slotKey & (kEvalCacheSize - 1)];
  int red;
  if (entry.slotKey == pos.key.slotKey && entry.guard == pos.key.guard1) {
    red = entry.score;
  } else {
    red = RedScore();
    entry = EvalCacheEntry{pos.key.slotKey, pos.key.guard1, red};
  }
  return (pos.side == kRed ? red : -red) + kTempo;
}

int EvaluateFullWithin(int alpha, int beta) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  if (netLoaded) return NetEvaluate(w.net, pos);
  const EvalCacheEntry& entry = w.evalCache[pos.key.slotKey & (kEvalCacheSize - 1)];
  if (!(entry.slotKey == pos.key.slotKey && entry.guard == pos.key.guard1)) {
    const int rough = StaticScore();
    if (rough + kLazyMargin <= alpha) return rough + kLazyMargin;
    if (rough - kLazyMargin >= beta) return rough - kLazyMargin;
  }
  return EvaluateFull();
}
