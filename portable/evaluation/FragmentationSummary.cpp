/*
 * Averages the images' fragmentation tables into one, relying on row index r holding r + 1 regions
 * in each table. A best cut counts only at its own row, whereas a level's score is carried forward
 * to later rows until a finer level replaces it.
 */
#include "evaluation/FragmentationSummary.h"

#include "common/Assert.h"

#include <algorithm>

namespace evaluation {

// Row by row, each image's latest level carried along as k grows.
CFragmentationTable MeanFragmentation(const std::vector<CFragmentationTable>& tables) {
  Q_ASSERT(!tables.empty());
  std::size_t rows = 0;
  for (const CFragmentationTable& table : tables) rows = std::max(rows, table.mRows.size());
  // For every image: the row of its finest level so far, -1 before any.
  std::vector<std::int64_t> finest(tables.size(), -1);
  CFragmentationTable mean;
  for (std::size_t r = 0; r < rows; ++r) {
    CFragmentationRow row;
    row.mRegions = static_cast<std::int64_t>(r) + 1;
    double cuts = 0.0, levels = 0.0;
    bool everyCut = true, everyLevel = true;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const std::vector<CFragmentationRow>& own = tables[i].mRows;
      // With levels at 2 regions (0.5) and 5 (0.8) in one image and at 3 (0.6) in another, the
      // mean is absent at 2, 0.55 at 3 and 0.7 at 5.
      if (r < own.size() && own[r].mHasLevel) finest[i] = static_cast<std::int64_t>(r);
      everyCut = everyCut && r < own.size() && own[r].mHasBestCut;
      // Once an image lacks a value the flag stays false for this row, and the partial sum is
      // discarded.
      if (everyCut) cuts += own[r].mBestCut;
      everyLevel = everyLevel && finest[i] >= 0;
      if (everyLevel) levels += own[static_cast<std::size_t>(finest[i])].mLevel;
    }
    const double images = static_cast<double>(tables.size());
    row.mHasBestCut = everyCut;
    row.mBestCut = everyCut ? cuts / images : 0.0;
    row.mHasLevel = everyLevel;
    row.mLevel = everyLevel ? levels / images : 0.0;
    mean.mRows.push_back(row);
  }
  return mean;
}

}  // namespace evaluation
