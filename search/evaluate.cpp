#include "search/evaluate.h"

#include <cstring>

#include "board/tables.h"
#include "search/eval_terms.h"
#include "search/eval_weights.h"
#include "search/transposition.h"

const char* const kEvalTermName[kEvalTermCount] = {
    "Advisor",        "Elephant",        "Horse",          "Rook",           "Cannon",
    "PawnCrossed",    "PawnCentral",     "PawnPair",       "PawnBottom",     "RookMobility",
    "RookOpenFile",   "HorseMobility",   "HorseLegBlocked", "HorseTrapped",  "HorseEdge",
    "CannonMobility", "CannonCapture",   "HollowCannon",   "BottomCannon",   "ZoneRook",
    "ZoneHorse",      "ZoneCannon",      "ZonePawn",       "AdvisorMissing", "ElephantMissing",
    "KingRaised",     "AdvisorsLinked",  "ElephantsLinked", "RooksLinked",
};

namespace {

// A set-up board may hold up to 89 pieces of one kind.
constexpr int kMaxOfKind = 90;

// One side's pieces as the board scan finds them, by kind, and the files its pawns stand on.
struct SideList {
  uint8_t at[7][kMaxOfKind];
  int count[7];
  unsigned pawnFiles;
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
};

// The tuner's sink: the counts themselves.
struct TraceSink {
  EvalTrace& trace;
  void Add(int term, int s, int count) { trace.term[term] += s == kRed ? count : -count; }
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

template <class Sink>
void ScoreSide(const uint8_t* b, const Lines& lines, const SideList& own, const SideList& foe, int s,
               Square ownKing, Square foeKing, Sink& sink) {
  const int ownMark = SideMark(s), foeMark = FoeMark(s);

  sink.Add(kTermAdvisor, s, own.count[kAdvisor]);
  sink.Add(kTermElephant, s, own.count[kElephant]);
  sink.Add(kTermHorse, s, own.count[kHorse]);
  sink.Add(kTermRook, s, own.count[kRook]);
  sink.Add(kTermCannon, s, own.count[kCannon]);

  int mobility = 0, openFile = 0, zone = 0, linked = 0;
  for (int i = 0; i < own.count[kRook]; i++) {
    const Square r = own.at[kRook][i];
    const int row = SquareRow(r), file = SquareFile(r);
    const LineEnds h = LookAlong(lines.rows[row - 3], file - 1);
    const LineEnds v = LookAlong(lines.files[file - 3], row - 1);
    mobility += h.hi1 - h.lo1 - 2 + v.hi1 - v.lo1 - 2;
    mobility += !!(b[RowSquare(row, h.hi1)] & foeMark) + !!(b[RowSquare(row, h.lo1)] & foeMark);
    mobility += !!(b[FileSquare(file, v.hi1)] & foeMark) + !!(b[FileSquare(file, v.lo1)] & foeMark);
    // A pair of rooks seeing each other is counted from the lower one.
    linked += (b[RowSquare(row, h.hi1)] == ownMark + kRook) + (b[FileSquare(file, v.hi1)] == ownMark + kRook);
    openFile += !(own.pawnFiles >> file & 1);
    zone += NearEnemyPalace(r, s);
  }
  sink.Add(kTermRookMobility, s, mobility);
  sink.Add(kTermRookOpenFile, s, openFile);
  sink.Add(kTermZoneRook, s, zone);
  sink.Add(kTermRooksLinked, s, linked);

  int blocked = 0, trapped = 0, edge = 0;
  mobility = zone = 0;
  for (int i = 0; i < own.count[kHorse]; i++) {
    const Square h = own.at[kHorse][i];
    int moves = 0;
    for (int j = 0; j < 4; j++) {
      const Square leg = h + kOrthogonalDelta[j];
      if (!kBoardSquare[leg]) continue;
      const Square t0 = h + kHorseDeltaByLeg[j][0], t1 = h + kHorseDeltaByLeg[j][1];
      if (b[leg]) {
        blocked += kBoardSquare[t0] || kBoardSquare[t1];
        continue;
      }
      moves += kBoardSquare[t0] && !(b[t0] & ownMark);
      moves += kBoardSquare[t1] && !(b[t1] & ownMark);
    }
    mobility += moves;
    trapped += moves <= 1;
    edge += SquareFile(h) == 3 || SquareFile(h) == 11;
    zone += NearEnemyPalace(h, s);
  }
  sink.Add(kTermHorseMobility, s, mobility);
  sink.Add(kTermHorseLegBlocked, s, blocked);
  sink.Add(kTermHorseTrapped, s, trapped);
  sink.Add(kTermHorseEdge, s, edge);
  sink.Add(kTermZoneHorse, s, zone);

  int captures = 0, hollow = 0, bottom = 0;
  mobility = zone = 0;
  for (int i = 0; i < own.count[kCannon]; i++) {
    const Square c = own.at[kCannon][i];
    const int row = SquareRow(c), file = SquareFile(c);
    const LineEnds h = LookAlong(lines.rows[row - 3], file - 1);
    const LineEnds v = LookAlong(lines.files[file - 3], row - 1);
    mobility += h.hi1 - h.lo1 - 2 + v.hi1 - v.lo1 - 2;
    captures += !!(b[RowSquare(row, h.hi2)] & foeMark) + !!(b[RowSquare(row, h.lo2)] & foeMark);
    captures += !!(b[FileSquare(file, v.hi2)] & foeMark) + !!(b[FileSquare(file, v.lo2)] & foeMark);
    // The first piece met is the enemy king itself: nothing can step between without
    // becoming the screen of a check.
    hollow += (RowSquare(row, h.hi1) == foeKing) + (RowSquare(row, h.lo1) == foeKing);
    hollow += (FileSquare(file, v.hi1) == foeKing) + (FileSquare(file, v.lo1) == foeKing);
    bottom += OwnRank(c, s) == 9;
    zone += NearEnemyPalace(c, s);
  }
  sink.Add(kTermCannonMobility, s, mobility);
  sink.Add(kTermCannonCapture, s, captures);
  sink.Add(kTermHollowCannon, s, hollow);
  sink.Add(kTermBottomCannon, s, bottom);
  sink.Add(kTermZoneCannon, s, zone);

  int crossed = 0, central = 0, pairs = 0, last = 0;
  zone = 0;
  for (int i = 0; i < own.count[kPawn]; i++) {
    const Square p = own.at[kPawn][i];
    const int rank = OwnRank(p, s), file = SquareFile(p);
    if (rank < 5) continue;
    crossed++;
    central += file >= 6 && file <= 8 && rank < 9;
    pairs += b[p + 1] == ownMark + kPawn;
    last += rank == 9;
    zone += NearEnemyPalace(p, s);
  }
  sink.Add(kTermPawnCrossed, s, crossed);
  sink.Add(kTermPawnCentral, s, central);
  sink.Add(kTermPawnPair, s, pairs);
  sink.Add(kTermPawnBottom, s, last);
  sink.Add(kTermZonePawn, s, zone);

  // The palace's guards against what can attack it.
  const int attackers = foe.count[kRook] + foe.count[kHorse] + foe.count[kCannon];
  const int advisors = own.count[kAdvisor], elephants = own.count[kElephant];
  sink.Add(kTermAdvisorMissing, s, (advisors < 2 ? 2 - advisors : 0) * attackers);
  sink.Add(kTermElephantMissing, s, (elephants < 2 ? 2 - elephants : 0) * attackers);
  sink.Add(kTermKingRaised, s, ownKing && OwnRank(ownKing, s) > 0);
  linked = 0;
  for (int i = 0; i < advisors; i++)
    for (int j = i + 1; j < advisors; j++) {
      const int d = own.at[kAdvisor][i] - own.at[kAdvisor][j];
      linked += d == 15 || d == -15 || d == 17 || d == -17;
    }
  sink.Add(kTermAdvisorsLinked, s, linked);
  linked = 0;
  for (int i = 0; i < elephants; i++)
    for (int j = i + 1; j < elephants; j++) {
      const Square a = own.at[kElephant][i], c = own.at[kElephant][j];
      const int d = a - c;
      linked += (d == 30 || d == -30 || d == 34 || d == -34) && !b[(a + c) / 2];
    }
  sink.Add(kTermElephantsLinked, s, linked);
}

// One scan of the board into the two sides' lists, then each side's terms; returns the phase.
template <class Sink>
int ScoreBoard(const BoardState& pos, Sink& sink) {
  SideList lists[2];
  for (int s = 0; s < 2; s++) {
    for (int k = 0; k < 7; k++) lists[s].count[k] = 0;
    lists[s].pawnFiles = 0;
  }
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
      const int p = b[sq];
      lines.files[f] |= 1u << (row - 1);
      SideList& l = lists[p >> 4];
      const int kind = p & 7;
      l.at[kind][l.count[kind]++] = uint8_t(sq);
      l.pawnFiles |= unsigned(kind == kPawn) << f;
    }
  }
  // Files as bits from a (bit 0) for the pawn test, file numbers for the rest.
  for (int s = 0; s < 2; s++) lists[s].pawnFiles <<= 3;
  ScoreSide(b, lines, lists[kRed], lists[kBlack], kRed, pos.kingSquare[kRed], pos.kingSquare[kBlack], sink);
  ScoreSide(b, lines, lists[kBlack], lists[kRed], kBlack, pos.kingSquare[kBlack], pos.kingSquare[kRed], sink);
  int phase = 0;
  for (int s = 0; s < 2; s++) phase += 4 * lists[s].count[kRook] + 2 * (lists[s].count[kHorse] + lists[s].count[kCannon]);
  return phase < kPhaseMax ? phase : kPhaseMax;
}

}  // namespace

void TraceEvaluation(const BoardState& pos, EvalTrace& trace) {
  for (int t = 0; t < kEvalTermCount; t++) trace.term[t] = 0;
  TraceSink sink{trace};
  trace.phase = ScoreBoard(pos, sink);
  trace.pieceSquare = pos.redSum - pos.blackSum;
}

// The full evaluation for red, kept clear of the mate range whatever a set-up board holds.
static int RedScore() {
  WeightSink sink;
  const int phase = ScoreBoard(position, sink);
  int red = position.redSum - position.blackSum + (sink.mg * phase + sink.eg * (kPhaseMax - phase)) / kPhaseMax;
  constexpr int kLimit = kMateBound - 800;
  if (red > kLimit) red = kLimit;
  if (red < -kLimit) red = -kLimit;
  return red;
}

namespace {

// Scores already worked out, red's, by position: the same positions come back again and again
// in the capture searches of successive iterations. An entry is confirmed by two key words, so
// a score is the position's own (an empty entry would need both words 0).
struct EvalCacheEntry {
  uint32_t slotKey, guard;
  int32_t score;
};
constexpr int kEvalCacheSize = 1 << 15;
EvalCacheEntry evalCache[kEvalCacheSize];

}  // namespace

int EvaluateFull() {
  EvalCacheEntry& entry = evalCache[position.key.slotKey & (kEvalCacheSize - 1)];
  int red;
  if (entry.slotKey == position.key.slotKey && entry.guard == position.key.guard1) {
    red = entry.score;
  } else {
    red = RedScore();
    entry = EvalCacheEntry{position.key.slotKey, position.key.guard1, red};
  }
  return (position.side == kRed ? red : -red) + kTempo;
}
