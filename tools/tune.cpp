// SPDX-License-Identifier: GPL-3.0-or-later
// tune: fits the weights of the full style's evaluation terms to the results of master games
// (Texel's method) and writes them as search/full/eval_weights.h.
//
//   tune [--games N] [--skip PLIES] [--every PLIES] [--iterations N] [-o FILE] GAMES
//
// GAMES is the tab-separated game file (game, result, plies, moves; *.gz through gzip). From
// every game with a result it takes the positions after --skip plies (default 16) and then every
// --every plies (default 4), keeping only quiet ones: the side to move is not in check and the
// capture search finds nothing better than the piece-square score. Each position is labelled
// with the game's result for red (1, 1/2, 0).
//
// The evaluation is, from red's side, E = pieceSquare + tempo + the sum of count x weight over
// the terms and of one square-table entry per piece, each weight blended between its
// middle-game and end-game value by the phase. The tuner first fits the scale K of the logistic
// 1 / (1 + exp(-K E)) with every weight 0 (the piece-square values alone set the unit), then,
// with K fixed, minimises the mean squared error between the label and the logistic over the
// weights, by Adam's gradient steps from zero, and rounds them. The piece counts are tuned for
// the end game only (see IsFixed), each square table is kept at mean 0 and pulled gently toward
// 0 where its squares are seldom seen; a table's files a..d share their weights with i..f.
// The shipped search/full/eval_weights.h is the output of
//   build/tools/tune --every 2 --iterations 1000 book/data/ccpd_master_games.iccs.tsv.gz -o search/full/eval_weights.h
// Everything is in a fixed order on one thread: the same input and options give the same file
// byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "rules/legality.h"
#include "search/classic/evaluate.h"
#include "search/classic/quiesce.h"
#include "search/full/eval_terms.h"
#include "search/search_state.h"
#include "search/transposition.h"

namespace {

struct Options {
  long games = 0;  // 0: all
  int skip = 16;
  int every = 4;
  int iterations = 1500;
  const char* out = nullptr;
  const char* input = nullptr;
};

// Parameters: a {middle game, end game} pair for each term, then one for each square of each
// kind's square table, the a..d files tied to i..f (the board is the same both ways).
constexpr int kHalfSquares = 50;  // 10 ranks of files a..e
constexpr int kPairs = kEvalTermCount + 7 * kHalfSquares;
constexpr int kParams = 2 * kPairs;

int SquarePair(int entry) {
  const int kind = entry / kSquareCount, index = entry % kSquareCount;
  const int row = index / 9, file = index % 9;
  return kEvalTermCount + kind * kHalfSquares + row * 5 + (file < 4 ? file : 8 - file);
}

struct Feature {
  uint16_t pair;
  int16_t count;
};

// One position: its label, the part of E no weight touches, the phase and its non-zero counts.
struct Sample {
  float label;
  float base;
  float mgShare;  // phase / kPhaseMax
  uint32_t first, count;
};

std::vector<Sample> samples;
std::vector<Feature> features;
long gamesUsed = 0;

bool ParseResult(const char* text, float& label) {
  if (!strcmp(text, "1-0")) label = 1.0f;
  else if (!strcmp(text, "0-1")) label = 0.0f;
  else if (!strcmp(text, "1/2-1/2")) label = 0.5f;
  else return false;
  return true;
}

// Quiet: not in check, and the capture search agrees with the stand-pat score.
bool IsQuiet() {
  if (position.records[position.recordCount - 1].inCheck) return false;
  position.ply = 0;
  return Quiesce(-kMateScore, kMateScore) == StaticScore();
}

void AddSample(float label) {
  EvalTrace trace;
  TraceEvaluation(position, trace);
  Sample s;
  s.label = label;
  s.base = float(trace.pieceSquare + (position.side == kRed ? kTempo : -kTempo));
  s.mgShare = float(trace.phase) / kPhaseMax;
  s.first = uint32_t(features.size());
  for (int t = 0; t < kEvalTermCount; t++)
    if (trace.term[t]) features.push_back(Feature{uint16_t(t), int16_t(trace.term[t])});
  for (int i = 0; i < trace.squares; i++)
    features.push_back(Feature{uint16_t(SquarePair(trace.square[i])), int16_t(trace.squareSign[i])});
  s.count = uint32_t(features.size()) - s.first;
  samples.push_back(s);
}

// Replays one game on the global position, sampling as it goes; stops at a bad move.
void AddGame(const Options& o, float label, char* moves) {
  SetupPosition(position, nullptr);
  int ply = 0;
  for (char* word = strtok(moves, " \t\r\n"); word; word = strtok(nullptr, " \t\r\n")) {
    if (strlen(word) != 4) break;
    const Move mv = TextToMove(word);
    if (!IsPseudoLegal(position, mv)) break;
    if (StackNeedsTrim(position)) TrimRecords(position);
    if (!PlayMove(position, mv)) break;
    ply++;
    if (ply >= o.skip && (ply - o.skip) % o.every == 0 && IsQuiet()) AddSample(label);
  }
}

bool ReadGames(const Options& o) {
  const size_t len = strlen(o.input);
  const bool gz = len > 3 && !strcmp(o.input + len - 3, ".gz");
  if (strchr(o.input, '\'')) return false;
  FILE* f = gz ? popen(("gzip -dc '" + std::string(o.input) + "'").c_str(), "r") : fopen(o.input, "rb");
  if (!f) return false;
  char* buf = nullptr;
  size_t cap = 0;
  while (getline(&buf, &cap, f) >= 0 && (!o.games || gamesUsed < o.games)) {
    if (buf[0] == '#' || buf[0] == '\n') continue;
    // game <TAB> result <TAB> plies <TAB> moves
    char* fields[4];
    char* p = buf;
    int n = 0;
    for (; n < 4 && p; n++) {
      fields[n] = p;
      p = n < 3 ? strchr(p, '\t') : nullptr;
      if (p) *p++ = 0;
    }
    float label;
    if (n < 4 || !ParseResult(fields[1], label)) continue;
    AddGame(o, label, fields[3]);
    gamesUsed++;
  }
  free(buf);
  // gzip stopped early by the game limit fails with a broken pipe, which is no fault.
  const bool early = o.games && gamesUsed == o.games;
  return gz ? pclose(f) == 0 || early : fclose(f) == 0;
}

inline double Sigmoid(double k, double e) { return 1.0 / (1.0 + std::exp(-k * e)); }

// Evaluation of sample s under weights w (w[2t] middle game, w[2t + 1] end game), unrounded.
inline double Eval(const Sample& s, const double* w) {
  double mg = 0, eg = 0;
  for (uint32_t i = s.first; i < s.first + s.count; i++) {
    mg += w[2 * features[i].pair] * features[i].count;
    eg += w[2 * features[i].pair + 1] * features[i].count;
  }
  return s.base + mg * s.mgShare + eg * (1.0 - s.mgShare);
}

double MeanError(double k, const double* w) {
  double sum = 0;
  for (const Sample& s : samples) {
    const double d = s.label - Sigmoid(k, Eval(s, w));
    sum += d * d;
  }
  return sum / double(samples.size());
}

// Golden-section search of K in (0, 0.2] for the piece-square evaluation alone.
double FitScale() {
  const double w[kParams] = {};
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = 1e-4, b = 0.2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = MeanError(c, w), fd = MeanError(d, w);
  for (int i = 0; i < 60; i++) {
    if (fc < fd) {
      b = d, d = c, fd = fc;
      c = b - g * (b - a), fc = MeanError(c, w);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a), fd = MeanError(d, w);
    }
  }
  return (a + b) / 2;
}

// The piece counts' middle-game weights stay 0: the piece-square values are the middle game's
// material and set the unit, and a fitted offset on them would only shrink the whole scale
// against K. Their end-game weights shift the values as the board empties.
bool IsFixed(int j) { return j % 2 == 0 && j / 2 <= kTermCannon; }

// A kind's square table is kept at mean 0 over the squares its pieces stood on, weighted by how
// often: its level is the piece's value, which the piece count and the piece-square values
// already carry (see IsFixed).
void CentreSquareTables(const double* seen, double* w) {
  for (int kind = 0; kind < 7; kind++)
    for (int phase = 0; phase < 2; phase++) {
      double sum = 0, total = 0;
      for (int c = 0; c < kHalfSquares; c++) {
        const int j = 2 * (kEvalTermCount + kind * kHalfSquares + c) + phase;
        sum += seen[j / 2] * w[j];
        total += seen[j / 2];
      }
      if (total == 0) continue;
      for (int c = 0; c < kHalfSquares; c++) {
        const int j = 2 * (kEvalTermCount + kind * kHalfSquares + c) + phase;
        if (seen[j / 2] > 0) w[j] -= sum / total;
      }
    }
}

constexpr double kSquarePull = 1e-7;

// Adam on the mean squared error, from all weights 0.
void FitWeights(double k, int iterations, double* w) {
  constexpr int n = kParams;
  double m[n] = {}, v[n] = {};
  static double seen[kPairs];
  for (const Feature& f : features) seen[f.pair] += f.count < 0 ? -f.count : f.count;
  const double rate = 0.5, beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  for (int it = 1; it <= iterations; it++) {
    double grad[n] = {};
    for (const Sample& s : samples) {
      const double p = Sigmoid(k, Eval(s, w));
      const double g = (p - s.label) * p * (1 - p) * k;
      const double gm = g * s.mgShare, ge = g * (1.0 - s.mgShare);
      for (uint32_t i = s.first; i < s.first + s.count; i++) {
        grad[2 * features[i].pair] += gm * features[i].count;
        grad[2 * features[i].pair + 1] += ge * features[i].count;
      }
    }
    for (int j = 0; j < n; j++) {
      if (IsFixed(j)) continue;
      double gj = 2 * grad[j] / double(samples.size());
      // Squares seldom stood on would follow a handful of games: a small pull toward 0, which
      // only the well-seen ones overcome. (Adam scales every step alike, whatever the evidence.)
      if (j >= 2 * kEvalTermCount) gj += 2 * kSquarePull * w[j];
      m[j] = beta1 * m[j] + (1 - beta1) * gj;
      v[j] = beta2 * v[j] + (1 - beta2) * gj * gj;
      const double mh = m[j] / (1 - std::pow(beta1, it)), vh = v[j] / (1 - std::pow(beta2, it));
      w[j] -= rate * mh / (std::sqrt(vh) + eps);
    }
    CentreSquareTables(seen, w);
    if (it % 100 == 0) fprintf(stderr, "tune: iteration %d, error %.6f\n", it, MeanError(k, w));
  }
}

void WriteWeights(FILE* f, const Options& o, const char* command, double k, double before, double after,
                  const int* w) {
  fprintf(f, "// SPDX-License-Identifier: GPL-3.0-or-later\n");
  fprintf(f, "#pragma once\n");
  fprintf(f, "// Weights of the full style's evaluation terms, {middle game, end game}, and its square tables,\n");
  fprintf(f, "// in the unit of the piece-square values. Generated by tools/tune from the master games; do not\n");
  fprintf(f, "// edit. Made with\n");
  fprintf(f, "//   %s\n", command);
  fprintf(f, "// %ld games, %zu quiet positions (from ply %d, every %d), %d iterations; scale K %.6f;\n", gamesUsed,
          samples.size(), o.skip, o.every, o.iterations, k);
  fprintf(f, "// mean squared error %.6f with the piece-square values alone, %.6f with these weights.\n", before,
          after);
  fprintf(f, "#include <cstdint>\n\n#include \"search/full/eval_terms.h\"\n\n");
  fprintf(f, "// clang-format off\nconstexpr int16_t kEvalWeight[kEvalTermCount][2] = {\n");
  for (int t = 0; t < kEvalTermCount; t++)
    fprintf(f, "  { %4d, %4d },  // %s\n", w[2 * t], w[2 * t + 1], kEvalTermName[t]);
  fprintf(f, "};\n\n");
  // The square tables as the board looks, rank 9 (black's back rank) on top, in red's view.
  static const char* const kKindName[7] = {"king", "advisor", "elephant", "horse", "rook", "cannon", "pawn"};
  fprintf(f, "constexpr int16_t kSquareWeight[7][2][kSquareCount] = {\n");
  for (int kind = 0; kind < 7; kind++) {
    fprintf(f, "  {  // %s\n", kKindName[kind]);
    for (int phase = 0; phase < 2; phase++) {
      fprintf(f, "    {  // %s\n", phase ? "end game" : "middle game");
      for (int row = 0; row < 10; row++) {
        fprintf(f, "     ");
        for (int file = 0; file < 9; file++)
          fprintf(f, " %3d,", w[2 * SquarePair(kind * kSquareCount + row * 9 + file) + phase]);
        fprintf(f, "  // rank %d\n", 9 - row);
      }
      fprintf(f, "    },\n");
    }
    fprintf(f, "  },\n");
  }
  fprintf(f, "};\n// clang-format on\n");
}

int Usage() {
  fprintf(stderr, "usage: tune [--games N] [--skip PLIES] [--every PLIES] [--iterations N] [-o FILE] GAMES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string command = "build/tools/tune";
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const bool value = i + 1 < argc;
    if (!strcmp(a, "--games") && value) o.games = atol(argv[++i]);
    else if (!strcmp(a, "--skip") && value) o.skip = atoi(argv[++i]);
    else if (!strcmp(a, "--every") && value) o.every = atoi(argv[++i]);
    else if (!strcmp(a, "--iterations") && value) o.iterations = atoi(argv[++i]);
    else if (!strcmp(a, "-o") && value) o.out = argv[++i];
    else if (a[0] == '-' || o.input) return Usage();
    else o.input = a;
  }
  // The command as the header shows it: everything but the output path.
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-o")) i++;
    else command += std::string(" ") + argv[i];
  }
  if (!o.input || o.skip < 1 || o.every < 1 || o.iterations < 0 || o.games < 0) return Usage();

  BuildKeyTables();
  DisarmSearchAbort();
  if (!ReadGames(o)) {
    fprintf(stderr, "tune: cannot read %s\n", o.input);
    return 1;
  }
  if (samples.empty()) {
    fprintf(stderr, "tune: no positions\n");
    return 1;
  }
  fprintf(stderr, "tune: %ld games, %zu positions\n", gamesUsed, samples.size());
  const double k = FitScale();
  double w[kParams] = {};
  const double before = MeanError(k, w);
  fprintf(stderr, "tune: K %.6f, error %.6f\n", k, before);
  FitWeights(k, o.iterations, w);
  int rounded[kParams];
  double wr[kParams];
  for (int j = 0; j < kParams; j++) wr[j] = rounded[j] = int(std::lround(w[j]));
  const double after = MeanError(k, wr);
  FILE* f = o.out ? fopen(o.out, "w") : stdout;
  if (!f) {
    fprintf(stderr, "tune: cannot write %s\n", o.out);
    return 1;
  }
  WriteWeights(f, o, command.c_str(), k, before, after, rounded);
  if (o.out && fclose(f) != 0) return 1;
  return 0;
}
