// The dataset summary by region count on a dataset of a thousand images of
// a thousand levels each (10^6 rows), synthetic but shaped like real ones:
// region counts falling from 150000 by random steps, decimals of six
// digits. Items per second are rows per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "evaluation/DatasetSummary.h"

namespace {

std::vector<evaluation::CScoreTable> SyntheticDataset(int images, int levels) {
  std::mt19937 random(1);
  std::vector<evaluation::CScoreTable> tables(images);
  for (evaluation::CScoreTable& table : tables) {
    table.mViColumn = "vi_bits";
    std::int64_t regions = 150000;
    for (int l = 0; l < levels; ++l) {
      evaluation::CScoreRow row;
      row.mLevel = l + 1;
      regions = std::max<std::int64_t>(1, regions - 1 - std::int64_t(random() % 300));
      row.mRegionCount = regions;
      row.mRandIndex = double(random() % 1000001) / 1e6;
      row.mVariationOfInformation = double(random() % 5000001) / 1e6;
      row.mCounts.mLevelBoundary = 100 + std::int64_t(random() % 4900);
      row.mCounts.mLevelMatched = std::int64_t(random() % (row.mCounts.mLevelBoundary + 1));
      row.mCounts.mTruthBoundary = 100 + std::int64_t(random() % 4900);
      row.mCounts.mTruthMatched = std::int64_t(random() % (row.mCounts.mTruthBoundary + 1));
      row.mCounts.mTruthArea = 770000;
      row.mCounts.mCoveringSum = double(random() % 100000000) / 1e3;
      table.mRows.push_back(row);
    }
  }
  return tables;
}

void BM_SummaryByRegions(benchmark::State& state) {
  static const std::vector<evaluation::CScoreTable> tables = SyntheticDataset(1000, 1000);
  for (auto _ : state) {
    const evaluation::CDatasetSummary summary = evaluation::SummariseDataset(tables, evaluation::axis_regions);
    benchmark::DoNotOptimize(summary.mFMeasure.mOds);
  }
  state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_SummaryByRegions)->Unit(benchmark::kMillisecond);

}  // namespace
