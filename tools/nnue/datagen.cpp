// SPDX-License-Identifier: GPL-3.0-or-later
// datagen: training positions for the evaluation net, in the format of tools/nnue/training_data.h.
//
//   datagen selfplay --out PREFIX [--games N] [--workers W] [--nodes K] [--seed S]
//                    [--random-plies R] [--openings FILE] [--skip-plies P] [--hand-eval | --net FILE]
//     The full style plays itself, K nodes a move (default 4000), from the lines of
//     tools/match/openings.txt followed by 0..R random legal plies (default 4). W worker processes
//     (default 1) play game i when i % W is theirs, each writing PREFIX-W.bin; game i is seeded
//     by S and i alone, so a run is the same whatever W. A game ends by the referee's rules, at
//     400 plies (a draw), or once the score has stood beyond kAdjudicate for the same side over
//     eight plies. Quiet positions from ply P on (default 12) are kept with the score of their
//     search: not in check, the move chosen no capture, the score no mate. The full style
//     evaluates with its net when one is loaded (--net FILE loads one); --hand-eval makes it use
//     the hand-made terms. SIGINT or SIGTERM ends the run early: each worker finishes its game,
//     closes its file and prints its summary line like a run that ran to the end.
//
//   datagen master FILE --out OUT [--skip-plies P] [--games N]
//     Positions of the master games (the tab-separated ICCS file of book/data, *.gz through
//     gzip) with their results and no score: from ply P on, not in check, the move played no
//     capture; the first N games only when N is given.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/position.h"
#include "book/book_file.h"
#include "protocol/post_line.h"
#include "rules/legality.h"
#include "rules/movegen.h"
#include "search/full/nnue/net.h"
#include "search/repetition.h"
#include "search/root.h"
#include "search/search_state.h"
#include "search/transposition.h"
#include "tools/nnue/training_data.h"

constexpr int kMaxGameLength = 400;
constexpr int kAdjudicate = 600;
constexpr int kAdjudicatePlies = 8;

struct Options {
  std::string out;
  std::string openings = "tools/match/openings.txt";
  int games = 1000, workers = 1, nodes = 4000, randomPlies = 4, skipPlies = 12;
  uint64_t seed = 1;
};

static uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The game's result for red once it is over (2, 1, 0), as the referee judges; -1 while it goes on.
static int GameResult() {
  int legal[kMaxMoves];
  if (ListLegalMoves(position, legal) == 0) return position.side == kRed ? 0 : 2;
  const int flags = RepetitionFlags(2);
  if (!flags) return -1;
  const bool moverChecked = flags & kRepOppChecks, otherChecked = flags & kRepOwnChecks;
  if (moverChecked == otherChecked) return 1;
  const bool redLoses = moverChecked ? position.side != kRed : position.side == kRed;
  return redLoses ? 0 : 2;
}

static int lastScore;
static void KeepScore(const SearchReport& r) { lastScore = r.score; }

static std::vector<std::vector<Move>> ReadOpenings(const std::string& path) {
  std::vector<std::vector<Move>> lines;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return lines;
  char buf[4096];
  while (fgets(buf, sizeof buf, f)) {
    if (buf[0] == '#') continue;
    std::vector<Move> line;
    for (char* w = strtok(buf, " \t\r\n"); w && *w != '#'; w = strtok(nullptr, " \t\r\n"))
      if (strlen(w) == 4 && IsMoveText(w)) line.push_back(TextToMove(w));
    if (!line.empty()) lines.push_back(line);
  }
  fclose(f);
  return lines;
}

struct Stats {
  long games = 0, positions = 0, results[3] = {0, 0, 0};
};

// Plays game `index` and appends its kept positions to out.
static void PlayGame(const Options& opt, const std::vector<std::vector<Move>>& openings, long index, FILE* out,
                     Stats& stats) {
  uint64_t rng = opt.seed * 0x100000001B3ull + uint64_t(index);
  SplitMix(rng);
  SetupPosition(position, nullptr);
  TtClear();
  SeedSearchRandomness(unsigned(SplitMix(rng)));
  for (Move mv : openings[SplitMix(rng) % openings.size()])
    if (!IsPseudoLegal(position, mv) || !PlayMove(position, mv)) break;
  const int randomPlies = opt.randomPlies > 0 ? int(SplitMix(rng) % (opt.randomPlies + 1)) : 0;
  for (int i = 0; i < randomPlies; i++) {
    int legal[kMaxMoves];
    const int n = ListLegalMoves(position, legal);
    if (n == 0) break;
    PlayMove(position, legal[SplitMix(rng) % n]);
    if (GameResult() >= 0) return;  // rare: an opening that ends at once is not worth a game
  }
  std::vector<PackedPosition> kept;
  int result = -1, standing = 0, standingSide = 0;
  for (int ply = GamePlies(); result < 0; ply++) {
    if (ply >= kMaxGameLength) {
      result = 1;
      break;
    }
    TrimGameRecords();
    ResetSearchLimits();
    mainWorker.searchLimits.nodes = opt.nodes;
    lastScore = 0;
    mainWorker.nodeCount = 0;
    if (Think(0) != kThinkMoved) break;
    const Move best = mainWorker.rootBestMove;
    const bool quiet = !position.squares[MoveTo(best)] && !KingUnderAttack(position) && MateMoves(lastScore) == 0;
    PackedPosition p;
    if (ply >= opt.skipPlies && quiet && lastScore > -30000 && lastScore < 30000 && PackPosition(position, p)) {
      SetPackedScore(p, lastScore);
      kept.push_back(p);
    }
    // Adjudication: the same side far ahead for a while.
    const int redScore = position.side == kRed ? lastScore : -lastScore;
    if (redScore >= kAdjudicate || redScore <= -kAdjudicate) {
      const int side = redScore > 0 ? 2 : 0;
      standing = side == standingSide ? standing + 1 : 1;
      standingSide = side;
      if (standing >= kAdjudicatePlies) result = side;
    } else {
      standing = 0;
    }
    if (!PlayMove(position, best)) break;
    if (result < 0) result = GameResult();
  }
  if (result < 0) return;
  for (PackedPosition& p : kept) p.result = uint8_t(result);
  fwrite(kept.data(), sizeof(PackedPosition), kept.size(), out);
  stats.games++;
  stats.positions += long(kept.size());
  stats.results[result]++;
}

// Set by SIGINT or SIGTERM: a worker stops after the game it is playing.
static volatile sig_atomic_t stopRequested = 0;
static void OnStopSignal(int) { stopRequested = 1; }

// The workers of the run, for the parent to pass a stop on to them.
static pid_t workerPids[256];
static volatile sig_atomic_t workerCount = 0;
static void ForwardStopSignal(int sig) {
  for (int i = 0; i < workerCount; i++) kill(workerPids[i], sig);
}

static int SelfPlay(const Options& opt) {
  const auto openings = ReadOpenings(opt.openings);
  if (openings.empty()) {
    fprintf(stderr, "datagen: no openings in %s\n", opt.openings.c_str());
    return 2;
  }
  // A signal sent to the parent alone (kill PID) reaches the workers too; one sent to the whole
  // group (Ctrl-C) reaches each of them once from the terminal and once from here, which is the
  // same request.
  signal(SIGINT, ForwardStopSignal);
  signal(SIGTERM, ForwardStopSignal);
  for (int w = 0; w < opt.workers; w++) {
    const pid_t pid = fork();
    if (pid < 0) {
      perror("fork");
      break;
    }
    if (pid > 0) {
      workerPids[workerCount] = pid;
      workerCount = workerCount + 1;
      continue;
    }
    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
    const std::string path = opt.out + "-" + std::to_string(w) + ".bin";
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) _exit(2);
    Stats stats;
    for (long i = w; i < opt.games && !stopRequested; i += opt.workers) {
      PlayGame(opt, openings, i, out, stats);
      if (stats.games % 100 == 0) fflush(out);
      if (w == 0 && stats.games % 50 == 0)
        fprintf(stderr, "worker 0: %ld games, %ld positions\n", stats.games, stats.positions);
    }
    fclose(out);
    printf("worker %d: %ld games (red %ld, draws %ld, black %ld), %ld positions%s\n", w, stats.games,
           stats.results[2], stats.results[1], stats.results[0], stats.positions,
           stopRequested ? " (stopped)" : "");
    fflush(stdout);
    _exit(0);
  }
  int failed = workerCount < opt.workers, status;
  for (;;) {
    const pid_t pid = wait(&status);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) break;
    if (!WIFEXITED(status) || WEXITSTATUS(status)) failed++;
  }
  return failed ? 1 : 0;
}

static int Master(const std::string& in, const Options& opt) {
  const bool gz = in.size() > 3 && in.compare(in.size() - 3, 3, ".gz") == 0;
  FILE* f = gz ? popen(("gzip -dc '" + in + "'").c_str(), "r") : fopen(in.c_str(), "r");
  FILE* out = fopen(opt.out.c_str(), "wb");
  if (!f || !out) {
    fprintf(stderr, "datagen: cannot open %s or %s\n", in.c_str(), opt.out.c_str());
    return 2;
  }
  static char line[1 << 16];
  long games = 0, positions = 0;
  const bool all = opt.games <= 0;
  while ((all || games < opt.games) && fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    char* fields[4];
    int n = 0;
    for (char* p = line; n < 4; n++) {
      fields[n] = p;
      p = strchr(p, '\t');
      if (!p) break;
      *p++ = 0;
    }
    if (n < 3) continue;
    const int result = !strcmp(fields[1], "1-0") ? 2 : !strcmp(fields[1], "0-1") ? 0 : !strcmp(fields[1], "1/2-1/2") ? 1 : -1;
    if (result < 0) continue;
    SetupPosition(position, nullptr);
    int ply = 0;
    for (char* w = strtok(fields[3], " \r\n"); w; w = strtok(nullptr, " \r\n"), ply++) {
      if (strlen(w) != 4 || !IsMoveText(w)) break;
      const Move mv = TextToMove(w);
      TrimRecords(position);
      if (!IsPseudoLegal(position, mv)) break;
      PackedPosition p;
      const bool quiet = !position.squares[MoveTo(mv)] && !KingUnderAttack(position);
      if (ply >= opt.skipPlies && quiet && PackPosition(position, p)) {
        SetPackedScore(p, kNoTrainScore);
        p.result = uint8_t(result);
        fwrite(&p, sizeof p, 1, out);
        positions++;
      }
      if (!PlayMove(position, mv)) break;
    }
    games++;
  }
  if (gz) pclose(f);
  else fclose(f);
  fclose(out);
  printf("%ld games, %ld positions\n", games, positions);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2 || (strcmp(argv[1], "selfplay") && strcmp(argv[1], "master"))) {
    fprintf(stderr,
            "usage: datagen selfplay --out PREFIX [--games N] [--workers W] [--nodes K] [--seed S]\n"
            "                        [--random-plies R] [--openings FILE] [--skip-plies P] [--hand-eval | --net FILE]\n"
            "       datagen master FILE --out OUT [--skip-plies P] [--games N]\n");
    return 2;
  }
  Options opt;
  if (argv[1][0] == 'm') opt.games = 0;
  std::string input;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--out" && v) opt.out = v, i++;
    else if (a == "--openings" && v) opt.openings = v, i++;
    else if (a == "--games" && v) opt.games = atoi(v), i++;
    else if (a == "--workers" && v) opt.workers = atoi(v), i++;
    else if (a == "--nodes" && v) opt.nodes = atoi(v), i++;
    else if (a == "--seed" && v) opt.seed = strtoull(v, nullptr, 10), i++;
    else if (a == "--random-plies" && v) opt.randomPlies = atoi(v), i++;
    else if (a == "--skip-plies" && v) opt.skipPlies = atoi(v), i++;
    else if (a == "--hand-eval") netLoaded = false;
    else if (a == "--net" && v) {
      if (!LoadNetFile(v)) {
        fprintf(stderr, "datagen: %s is no net file\n", v);
        return 2;
      }
      i++;
    }
    else if (input.empty() && a[0] != '-') input = a;
    else {
      fprintf(stderr, "datagen: bad argument %s\n", a.c_str());
      return 2;
    }
  }
  if (opt.out.empty()) {
    fprintf(stderr, "datagen: --out is needed\n");
    return 2;
  }
  if (opt.workers < 1 || opt.workers > int(sizeof workerPids / sizeof workerPids[0])) {
    fprintf(stderr, "datagen: --workers must be 1 to %d\n", int(sizeof workerPids / sizeof workerPids[0]));
    return 2;
  }
  BuildKeyTables();
  BookCount = 0;
  postEnabled = 0;
  tableKept = 1;
  searchStyle = kStyleFull;
  searchReporter = KeepScore;
  moveTimeLimit = 0xFFFFFFFFu;
  return argv[1][0] == 's' ? SelfPlay(opt) : Master(input, opt);
}
