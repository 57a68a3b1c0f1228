// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/report.h"

#include "board/position.h"
#include "search/root_moves.h"
#include "search/worker.h"

SearchReporter searchReporter;

void ReportRootLine(int depth, int score, uint32_t start) {
  SearchWorker& w = ThisWorker();
  // The main thread alone reports.
  if (!searchReporter || w.index) return;
  SearchReport r;
  r.depth = depth;
  r.multiPv = 0;
  r.selDepth = w.selDepth;
  r.score = score;
  r.elapsedMs = GetTickCount() - start;
  r.nodes = w.nodeCount + HelperNodes();
  r.pvLength = w.rootPvLength;
  for (int i = 0; i < w.rootPvLength; i++) r.pv[i] = w.rootPv[i];
  searchReporter(r);
}
