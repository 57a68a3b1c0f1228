// SPDX-License-Identifier: GPL-3.0-or-later
// makebook: turns game records into an opening book for the engine.
//
//   makebook [options] -o BOOK.DAT [FILE...]     (no FILE or "-": standard input; *.gz via gzip)
//
// Input, one game per line, moves in the engine's coordinate text:
//   game <TAB> result <TAB> plies <TAB> moves      result 1-0, 0-1, 1/2-1/2 or *
//   h2e2 h9g7 h0g2 ... [result]                    a plain move list, the result optional
// Lines starting with '#' and blank lines are skipped. Every game is replayed on our own
// position with our own rules; a bad move is reported and the game is used up to it.
//
// A position and its mirror image share one entry: the probe looks up the mirror only when the
// position itself has no record, so each pair is stored once, on the side with the smaller book
// key, with the mirrored games folded in through reflected moves. A position that is its own
// mirror keeps both of each pair of mirror moves, sharing the pair's weight.
//
// The output is deterministic: the same input and options give the same file, byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/keys.h"
#include "board/mirror.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "rules/legality.h"

namespace {

struct Options {
  int depth = 40;          // plies of each game that feed the book
  int minGames = 3;        // games a move must have been played in
  int resultWeight = 100;  // 0: weight by games played alone; 100: by 2 x wins + draws
  int budget = kBookCapacity;
  int minPlies = 20;       // shorter records are taken as fragments
  int coveragePlies = 10;
  bool verbose = false;
  const char* output = nullptr;
  std::vector<const char*> inputs;
};

enum Result { kRedWin, kBlackWin, kDraw, kUnknown };

struct MoveStats {
  uint16_t move;
  uint32_t games, wins, draws, losses;  // seen from the side that played the move
};

struct PositionStats {
  KeyTriple key;        // of the stored (canonical) side
  KeyTriple mirrorKey;  // of its mirror image
  bool symmetric;
  uint32_t games;
  int firstPly;  // fewest plies after which it was reached
  std::vector<MoveStats> moves;
};

struct KeyHash {
  size_t operator()(const KeyTriple& k) const { return (size_t(k.guard1) << 32) ^ k.slotKey ^ k.guard2; }
};
struct KeyEqual {
  bool operator()(const KeyTriple& a, const KeyTriple& b) const {
    return a.slotKey == b.slotKey && a.guard1 == b.guard1 && a.guard2 == b.guard2;
  }
};

bool KeyLess(const KeyTriple& a, const KeyTriple& b) {
  if (a.guard2 != b.guard2) return a.guard2 < b.guard2;
  if (a.guard1 != b.guard1) return a.guard1 < b.guard1;
  return a.slotKey < b.slotKey;
}

struct Game {
  std::vector<Move> moves;  // the legal prefix, as far as coverage needs it
};

struct Maker {
  Options opt;
  std::unordered_map<KeyTriple, PositionStats, KeyHash, KeyEqual> positions;
  std::vector<Game> games;
  long gamesRead = 0, gamesUsed = 0, gamesShort = 0, badLines = 0, badGames = 0;
};

void Usage() {
  fprintf(stderr,
          "usage: makebook [options] -o BOOK.DAT [FILE...]\n"
          "  --depth N       plies of each game that feed the book (default 40)\n"
          "  --min-games N   games a move must have been played in (default 3)\n"
          "  --results R     0..100: how much results weigh; 0 counts games only, 100 weighs\n"
          "                  a move by 2 x wins + draws, so a move that mostly loses weighs little\n"
          "                  (default 100)\n"
          "  --budget N      at most N records, most played positions first (default 16384)\n"
          "  --min-plies N   skip records shorter than N plies (default 20)\n"
          "  --coverage N    plies checked for the coverage figure (default 10)\n"
          "  --verbose       positions and records stored per ply\n"
          "  -o FILE         output file, '-' for standard output\n");
}

bool ParseInt(const char* text, int lo, int hi, int& value) {
  char* end;
  long v = strtol(text, &end, 10);
  if (end == text || *end || v < lo || v > hi) return false;
  value = int(v);
  return true;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    int* target = nullptr;
    int lo = 0, hi = 0;
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
      Usage();
      exit(0);
    }
    if (!strcmp(a, "--depth")) target = &opt.depth, lo = 1, hi = 200;
    else if (!strcmp(a, "--min-games")) target = &opt.minGames, lo = 1, hi = 1000000;
    else if (!strcmp(a, "--results")) target = &opt.resultWeight, lo = 0, hi = 100;
    else if (!strcmp(a, "--budget")) target = &opt.budget, lo = 1, hi = kBookCapacity;
    else if (!strcmp(a, "--min-plies")) target = &opt.minPlies, lo = 0, hi = 10000;
    else if (!strcmp(a, "--coverage")) target = &opt.coveragePlies, lo = 1, hi = 200;
    else if (!strcmp(a, "--verbose")) {
      opt.verbose = true;
      continue;
    } else if (!strcmp(a, "-o")) {
      if (++i == argc) return false;
      opt.output = argv[i];
      continue;
    } else if (a[0] == '-' && a[1]) {
      fprintf(stderr, "makebook: unknown option %s\n", a);
      return false;
    } else {
      opt.inputs.push_back(a);
      continue;
    }
    if (++i == argc || !ParseInt(argv[i], lo, hi, *target)) {
      fprintf(stderr, "makebook: %s wants a number from %d to %d\n", a, lo, hi);
      return false;
    }
  }
  if (!opt.output) {
    fprintf(stderr, "makebook: no output file (-o)\n");
    return false;
  }
  if (opt.inputs.empty()) opt.inputs.push_back("-");
  return true;
}

bool ParseResult(const std::string& s, Result& r) {
  if (s == "1-0") r = kRedWin;
  else if (s == "0-1") r = kBlackWin;
  else if (s == "1/2-1/2") r = kDraw;
  else if (s == "*") r = kUnknown;
  else return false;
  return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') j++;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Counts a move played in a position with the given key, from a board whose mirror image has
// mirrorKey.
void Count(Maker& mk, const KeyTriple& own, const KeyTriple& mirrorKey, Side side, Move mv, Result result, int ply) {
  const bool symmetric = KeyEqual()(own, mirrorKey);
  const bool flip = !symmetric && KeyLess(mirrorKey, own);
  const KeyTriple key = flip ? mirrorKey : own;
  PositionStats& ps = mk.positions[key];
  if (ps.games == 0) {
    ps.key = key;
    ps.mirrorKey = flip ? own : mirrorKey;
    ps.symmetric = symmetric;
    ps.firstPly = ply;
  }
  if (ply < ps.firstPly) ps.firstPly = ply;
  ps.games++;
  const uint16_t stored = uint16_t(flip ? ReflectMove(mv) : mv);
  MoveStats* ms = nullptr;
  for (MoveStats& m : ps.moves)
    if (m.move == stored) ms = &m;
  if (!ms) {
    ps.moves.push_back(MoveStats{stored, 0, 0, 0, 0});
    ms = &ps.moves.back();
  }
  ms->games++;
  if (result == kDraw || result == kUnknown) ms->draws++;
  else if ((result == kRedWin) == (side == kRed)) ms->wins++;
  else ms->losses++;
}

// Replays one game from the start position with our rules and feeds its first plies into the
// statistics; a bad move is reported and the game is used up to it.
void AddGame(Maker& mk, const char* where, long lineNo, const std::string& id, Result result,
             const std::vector<std::string>& moves, int declaredPlies) {
  mk.gamesRead++;
  if (declaredPlies >= 0 && size_t(declaredPlies) != moves.size())
    fprintf(stderr, "%s:%ld: game %s: %d plies declared, %zu given\n", where, lineNo, id.c_str(), declaredPlies,
            moves.size());
  // The mirror image follows the game through reflected moves, cheaper than rebuilding it.
  static BoardState pos, mirror;
  SetupPosition(pos, nullptr);
  MirrorInto(pos, mirror);
  struct Seen {
    KeyTriple own, mirrorKey;
    Side side;
  };
  std::vector<Seen> seen;
  std::vector<Move> played;
  for (size_t ply = 0; ply < moves.size(); ply++) {
    const Seen before{pos.key, mirror.key, pos.side};
    const std::string& text = moves[ply];
    const char* why = nullptr;
    Move mv = 0;
    if (text.size() != 4 || !IsMoveText(text.c_str())) {
      why = "is not a move";
    } else {
      mv = TextToMove(text.c_str());
      TrimRecords(pos);
      if (!IsPseudoLegal(pos, mv)) why = "breaks the piece rules";
      else if (!PlayMove(pos, mv)) why = "leaves the mover's king attacked";
    }
    if (why) {
      fprintf(stderr, "%s:%ld: game %s, ply %zu: '%s' %s; game used up to there\n", where, lineNo, id.c_str(),
              ply + 1, text.c_str(), why);
      mk.badGames++;
      break;
    }
    played.push_back(mv);
    if (int(ply) < mk.opt.depth) seen.push_back(before);
    ShiftPiece(mirror, ReflectMove(mv));
    XorKey(mirror.key, SideToMoveKey);
  }
  if (played.empty() || int(played.size()) < mk.opt.minPlies) {
    mk.gamesShort++;
    return;
  }
  mk.gamesUsed++;
  for (size_t ply = 0; ply < seen.size(); ply++)
    Count(mk, seen[ply].own, seen[ply].mirrorKey, seen[ply].side, played[ply], result, int(ply));
  played.resize(std::min(played.size(), size_t(mk.opt.coveragePlies)));
  mk.games.push_back(Game{played});
}

// One line of input: a tab-separated game record, a plain move list, a comment or nothing.
void AddLine(Maker& mk, const char* where, long lineNo, std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty() || line[0] == '#' || Words(line).empty()) return;
  Result result = kUnknown;
  if (line.find('\t') != std::string::npos) {
    std::vector<std::string> fields = Split(line, '\t');
    int plies;
    if (fields.size() != 4) {
      fprintf(stderr, "%s:%ld: %zu tab-separated fields, expected game, result, plies, moves; line skipped\n",
              where, lineNo, fields.size());
      mk.badLines++;
      return;
    }
    if (!ParseResult(fields[1], result)) {
      fprintf(stderr, "%s:%ld: result '%s' is none of 1-0, 0-1, 1/2-1/2, *; line skipped\n", where, lineNo,
              fields[1].c_str());
      mk.badLines++;
      return;
    }
    if (!ParseInt(fields[2].c_str(), 0, 1000000, plies)) {
      fprintf(stderr, "%s:%ld: ply count '%s' is no number; line skipped\n", where, lineNo, fields[2].c_str());
      mk.badLines++;
      return;
    }
    AddGame(mk, where, lineNo, fields[0], result, Words(fields[3]), plies);
    return;
  }
  std::vector<std::string> words = Words(line);
  if (ParseResult(words.back(), result)) words.pop_back();
  AddGame(mk, where, lineNo, "at line " + std::to_string(lineNo), result, words, -1);
}

bool ReadInput(Maker& mk, const char* name) {
  FILE* f;
  bool piped = false;
  const size_t len = strlen(name);
  if (!strcmp(name, "-")) {
    f = stdin;
  } else if (len > 3 && !strcmp(name + len - 3, ".gz")) {
    if (strchr(name, '\'')) {
      fprintf(stderr, "makebook: cannot pass %s to gzip\n", name);
      return false;
    }
    FILE* probe = fopen(name, "rb");
    if (!probe) {
      fprintf(stderr, "makebook: cannot open %s\n", name);
      return false;
    }
    fclose(probe);
    f = popen(("gzip -dc '" + std::string(name) + "'").c_str(), "r");
    piped = true;
  } else {
    f = fopen(name, "rb");
  }
  if (!f) {
    fprintf(stderr, "makebook: cannot open %s\n", name);
    return false;
  }
  char* buf = nullptr;
  size_t cap = 0;
  long lineNo = 0;
  while (getline(&buf, &cap, f) >= 0) AddLine(mk, name, ++lineNo, buf);
  free(buf);
  bool ok = true;
  if (piped) ok = pclose(f) == 0;
  else if (f != stdin) fclose(f);
  if (!ok) fprintf(stderr, "makebook: gzip failed on %s\n", name);
  return ok;
}

// Weight of a move before scaling: games played, shifted toward 2 x wins + draws as results
// weigh more. In units of 1/200 game, so it stays an exact integer.
uint64_t RawWeight(const MoveStats& m, int resultWeight) {
  return uint64_t(100 - resultWeight) * 2 * m.games + uint64_t(resultWeight) * (2 * m.wins + m.draws);
}

struct Entry {
  uint32_t key;
  uint16_t move;
  uint16_t weight;
};

// The records of one position: moves played in enough games, weights scaled so the heaviest is
// 65535. In a position that is its own mirror, a move and its mirror move are one choice: their
// games are pooled and each of the two gets half the pool's weight.
std::vector<Entry> PositionEntries(const PositionStats& ps, const Options& opt) {
  std::vector<MoveStats> moves = ps.moves;
  std::vector<std::pair<uint16_t, uint64_t>> raw;
  if (ps.symmetric) {
    std::vector<MoveStats> pooled;
    for (const MoveStats& m : moves) {
      const uint16_t twin = uint16_t(ReflectMove(m.move));
      bool merged = false;
      for (MoveStats& p : pooled)
        if (p.move == twin || p.move == m.move) {
          p.games += m.games, p.wins += m.wins, p.draws += m.draws, p.losses += m.losses;
          merged = true;
        }
      if (!merged) pooled.push_back(m);
    }
    for (const MoveStats& p : pooled) {
      if (int64_t(p.games) < opt.minGames) continue;
      const uint16_t twin = uint16_t(ReflectMove(p.move));
      const uint64_t w = RawWeight(p, opt.resultWeight);
      if (twin == p.move) {
        raw.push_back({p.move, 2 * w});
      } else {
        raw.push_back({p.move, w});
        raw.push_back({twin, w});
      }
    }
  } else {
    for (const MoveStats& m : moves)
      if (int64_t(m.games) >= opt.minGames) raw.push_back({m.move, RawWeight(m, opt.resultWeight)});
  }
  uint64_t top = 0;
  for (auto& r : raw) top = std::max(top, r.second);
  std::vector<Entry> out;
  if (top == 0) return out;
  for (auto& r : raw) {
    uint64_t w = (r.second * 65535 + top / 2) / top;
    if (r.second && !w) w = 1;
    if (w) out.push_back(Entry{ps.key.guard2, r.first, uint16_t(w)});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.move < b.move;
  });
  if (out.size() > size_t(kBookMaxCandidates)) out.resize(kBookMaxCandidates);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Maker mk;
  if (!ParseOptions(argc, argv, mk.opt)) {
    Usage();
    return 2;
  }
  BuildKeyTables();
  mk.positions.reserve(1 << 20);
  for (const char* name : mk.opt.inputs)
    if (!ReadInput(mk, name)) return 1;

  // Most played positions first; ties by first ply, then key, so the order is total.
  std::vector<const PositionStats*> order;
  order.reserve(mk.positions.size());
  for (auto& kv : mk.positions)
    if (int64_t(kv.second.games) >= mk.opt.minGames) order.push_back(&kv.second);
  std::sort(order.begin(), order.end(), [](const PositionStats* a, const PositionStats* b) {
    if (a->games != b->games) return a->games > b->games;
    if (a->firstPly != b->firstPly) return a->firstPly < b->firstPly;
    return KeyLess(a->key, b->key);
  });

  // Every book key the probe can meet for a stored position (its own, its mirror's) must name
  // that board alone, or one position would be offered another's moves.
  std::unordered_map<uint32_t, KeyTriple> claimed;
  auto claimable = [&](uint32_t g2, const KeyTriple& k) {
    auto it = claimed.find(g2);
    return it == claimed.end() || KeyEqual()(it->second, k);
  };
  std::vector<Entry> book;
  long stored = 0, collisions = 0;
  int deepest = 0;
  uint32_t fewestGames = 0;
  std::vector<long> perPlyPositions(mk.opt.depth + 1), perPlyRecords(mk.opt.depth + 1);
  for (const PositionStats* ps : order) {
    std::vector<Entry> entries = PositionEntries(*ps, mk.opt);
    if (entries.empty()) continue;
    if (book.size() + entries.size() > size_t(mk.opt.budget)) break;
    if (!claimable(ps->key.guard2, ps->key) || !claimable(ps->mirrorKey.guard2, ps->mirrorKey)) {
      collisions++;
      continue;
    }
    claimed[ps->key.guard2] = ps->key;
    claimed[ps->mirrorKey.guard2] = ps->mirrorKey;
    book.insert(book.end(), entries.begin(), entries.end());
    stored++;
    deepest = std::max(deepest, ps->firstPly + 1);
    fewestGames = ps->games;
    perPlyPositions[ps->firstPly]++;
    perPlyRecords[ps->firstPly] += long(entries.size());
  }
  // Sorted by unsigned key; within a key heaviest first, so the probe's candidate cap keeps the
  // best moves.
  std::stable_sort(book.begin(), book.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

  // Coverage through the engine's own probe on the finished book.
  BookCount = int(book.size());
  for (size_t i = 0; i < book.size(); i++) BookRecords[i] = BookRecord{book[i].key, book[i].move, book[i].weight};
  long covered = 0;
  for (const Game& g : mk.games) {
    static BoardState pos;
    SetupPosition(pos, nullptr);
    bool inBook = int(g.moves.size()) >= mk.opt.coveragePlies;
    for (size_t ply = 0; inBook && ply < g.moves.size(); ply++) {
      Move moves[kBookMaxCandidates];
      int weights[kBookMaxCandidates];
      const int n = GatherBookMoves(pos, moves, weights);
      bool found = false;
      for (int j = 0; j < n; j++) found |= moves[j] == g.moves[ply] && weights[j] > 0;
      inBook = found;
      PlayMove(pos, g.moves[ply]);
    }
    covered += inBook;
  }

  FILE* out = strcmp(mk.opt.output, "-") ? fopen(mk.opt.output, "wb") : stdout;
  if (!out) {
    fprintf(stderr, "makebook: cannot write %s\n", mk.opt.output);
    return 1;
  }
  for (const Entry& e : book) {
    const uint8_t bytes[8] = {uint8_t(e.key), uint8_t(e.key >> 8), uint8_t(e.key >> 16), uint8_t(e.key >> 24),
                              uint8_t(e.move), uint8_t(e.move >> 8), uint8_t(e.weight), uint8_t(e.weight >> 8)};
    fwrite(bytes, 1, 8, out);
  }
  if ((out == stdout ? fflush(out) : fclose(out)) != 0) {
    fprintf(stderr, "makebook: cannot write %s\n", mk.opt.output);
    return 1;
  }

  fprintf(stderr, "makebook: games read %ld, used %ld (%ld too short, %ld with a bad move, %ld bad lines)\n",
          mk.gamesRead, mk.gamesUsed, mk.gamesShort, mk.badGames, mk.badLines);
  fprintf(stderr, "makebook: positions %ld, records %zu, deepest ply %d", stored, book.size(), deepest);
  if (collisions) fprintf(stderr, ", %ld positions dropped for a shared key", collisions);
  fprintf(stderr, "\n");
  if (mk.opt.verbose) {
    fprintf(stderr, "makebook: least played stored position: %u games\n", fewestGames);
    for (int ply = 0; ply < mk.opt.depth; ply++)
      fprintf(stderr, "makebook: ply %2d: %6ld positions %6ld records\n", ply + 1, perPlyPositions[ply],
              perPlyRecords[ply]);
  }
  fprintf(stderr, "makebook: first %d plies in book for %.1f%% of the games read (%ld of %ld)\n",
          mk.opt.coveragePlies, mk.gamesRead ? 100.0 * covered / mk.gamesRead : 0.0, covered, mk.gamesRead);
  return 0;
}
