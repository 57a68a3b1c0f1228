// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/multipv.h"

#include "board/position.h"
#include "rules/legality.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/transposition.h"

int multiPvLines = 1;
int multiPvDepth;
bool multiPvBestLast;

void SetMultiPvLines(int lines) { multiPvLines = lines < 1 ? 1 : lines > kMaxMultiPv ? kMaxMultiPv : lines; }

// The last report of the line being searched: the style's iterations report each one, which
// is how their score and line are had without a change to them.
static SearchReport lastReport;
static bool reportCame;
static void KeepReport(const SearchReport& r) {
  lastReport = r;
  reportCame = true;
}

// The lines of the last depth finished, best first.
static SearchReport lines[kMaxMultiPv];

// The first move of the list that is legal and not excluded: a start for a line's search.
static Move FirstAllowedMove() {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int moves[kMaxMoves];
  const int n = ListMoves(pos, moves, 0);
  for (int i = 0; i < n; i++) {
    if (Excluded(moves[i]) || !PlayMove(pos, moves[i])) continue;
    TakeBackMove(pos);
    return moves[i];
  }
  return 0;
}

// A line cut short where its search took a score from the table (the lines after the first
// meet the first's entries) goes on by the table's moves, each checked on the board, up to
// depth moves in all.
static void LengthenFromTable(SearchReport& r, int depth) {
  SearchWorker& w = ThisWorker();
  BoardState& pos = *w.board;
  int played = 0;
  for (; played < r.pvLength; played++)
    if (!IsPseudoLegal(pos, r.pv[played]) || !PlayMove(pos, r.pv[played])) break;
  r.pvLength = played;
  while (r.pvLength < depth && r.pvLength < kMaxPly - 1) {
    int hashMove;
    TtProbe(-kMateScore, kMateScore, kMaxPly, hashMove);
    if (!hashMove || !IsPseudoLegal(pos, hashMove) || !PlayMove(pos, hashMove)) break;
    r.pv[r.pvLength++] = hashMove;
    played++;
  }
  while (played-- > 0) TakeBackMove(pos);
}

void MultiPvIterations(const SearchStyle& style, uint32_t start, int maxDepth, int rootMoves) {
  SearchWorker& w = ThisWorker();
  const int wanted = multiPvLines < rootMoves ? multiPvLines : rootMoves;
  const int baseExcluded = excludedMoveCount;
  const SearchReporter reporter = searchReporter;
  int done = 0;  // lines of the last finished depth
  Move firstFound = 0;  // the first line's move of the first depth, while none is finished
  for (int depth = 1; depth <= maxDepth && !w.searchAborted; depth++) {
    multiPvDepth = depth;
    SearchReport found[kMaxMultiPv];
    int count = 0;
    searchReporter = KeepReport;
    for (; count < wanted; count++) {
      // Each line starts from its own move of the depth before, the others left out.
      w.rootBestMove = count < done ? lines[count].pv[0] : 0;
      if (!w.rootBestMove || Excluded(w.rootBestMove)) w.rootBestMove = FirstAllowedMove();
      if (!w.rootBestMove) break;
      reportCame = false;
      style.iterations(start, depth, depth);
      if (w.searchAborted || !reportCame || lastReport.pvLength < 1) break;
      found[count] = lastReport;
      LengthenFromTable(found[count], depth);
      if (!done && !count) firstFound = lastReport.pv[0];
      excludedMoves[excludedMoveCount++] = lastReport.pv[0];
    }
    excludedMoveCount = baseExcluded;
    searchReporter = reporter;
    // An unfinished depth leaves the lines of the one before.
    if (w.searchAborted || count < wanted) break;
    // Best first; a stable insertion sort keeps equal scores in the order they were found.
    for (int i = 1; i < count; i++)
      for (int j = i; j > 0 && found[j].score > found[j - 1].score; j--) {
        const SearchReport t = found[j];
        found[j] = found[j - 1];
        found[j - 1] = t;
      }
    done = count;
    for (int i = 0; i < count; i++) {
      lines[i] = found[i];
      lines[i].depth = depth;
      lines[i].multiPv = i + 1;
      lines[i].elapsedMs = GetTickCount() - start;
      lines[i].nodes = w.nodeCount;
    }
    for (int k = 0; k < count && reporter; k++) reporter(lines[multiPvBestLast ? count - 1 - k : k]);
    if (SearchTimed() && GetTickCount() - start > moveTimeLimit) break;
  }
  excludedMoveCount = baseExcluded;
  searchReporter = reporter;
  multiPvDepth = 0;
  // The best line of the last finished depth is the one played.
  if (done) {
    w.rootBestMove = lines[0].pv[0];
    w.rootPvLength = lines[0].pvLength;
    for (int i = 0; i < w.rootPvLength; i++) w.rootPv[i] = lines[0].pv[i];
  } else if (firstFound) {
    w.rootBestMove = firstFound;
  }
}
