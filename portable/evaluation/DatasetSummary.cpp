#include "evaluation/DatasetSummary.h"

#include "common/Assert.h"
#include "evaluation/BoundaryMeasures.h"

#include <algorithm>
#include <functional>

namespace evaluation {

namespace detail {

/// The dataset scores at one setting, from the rows the images take there.
struct CPooledSetting {
  double mRandIndex = 0.0;               ///< mean over the images
  double mVariationOfInformation = 0.0;  ///< mean over the images
  CPooledCounts mCounts;                 ///< summed over the images
};

// Means of the region measures and sums of the counts of the chosen rows.
CPooledSetting Pool(const std::vector<CScoreTable>& tables, const std::vector<std::size_t>& rows) {
  CPooledSetting pooled;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const CScoreRow& row = tables[i].mRows[rows[i]];
    pooled.mRandIndex += row.mRandIndex;
    pooled.mVariationOfInformation += row.mVariationOfInformation;
    pooled.mCounts += row.mCounts;
  }
  pooled.mRandIndex /= double(tables.size());
  pooled.mVariationOfInformation /= double(tables.size());
  return pooled;
}

double FOf(const CPooledCounts& counts) { return FMeasure(counts.Precision(), counts.Recall()); }

// The row an image takes at a setting.
std::size_t RowAt(const CScoreTable& table, SUMMARY_AXIS axis, std::int64_t at) {
  const std::size_t count = table.mRows.size();
  if (axis == axis_level) return std::min<std::size_t>(static_cast<std::size_t>(at), count) - 1;
  std::size_t fewest = 0;
  for (std::size_t r = 0; r < count; ++r) {
    if (table.mRows[r].mRegionCount <= at) return r;
    if (table.mRows[r].mRegionCount < table.mRows[fewest].mRegionCount) fewest = r;
  }
  return fewest;
}

// The settings tried, in order: levels 1 .. the most levels of any image, or
// every region count that occurs, from the most to the fewest.
std::vector<std::int64_t> Settings(const std::vector<CScoreTable>& tables, SUMMARY_AXIS axis) {
  std::vector<std::int64_t> settings;
  if (axis == axis_level) {
    std::size_t most = 0;
    for (const CScoreTable& table : tables) most = std::max(most, table.mRows.size());
    for (std::size_t k = 1; k <= most; ++k) settings.push_back(static_cast<std::int64_t>(k));
  } else {
    for (const CScoreTable& table : tables)
      for (const CScoreRow& row : table.mRows) settings.push_back(row.mRegionCount);
    std::sort(settings.begin(), settings.end(), std::greater<std::int64_t>());
    settings.erase(std::unique(settings.begin(), settings.end()), settings.end());
  }
  return settings;
}

// The position of the best value, the first of equal ones.
template <class VALUE, class BETTER>
std::size_t Best(std::size_t count, VALUE value, BETTER better) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < count; ++i)
    if (better(value(i), value(best))) best = i;
  return best;
}

}  // namespace detail

// Every setting pooled once (ODS and the curve), then every image at its own
// best level for each measure (OIS).
CDatasetSummary SummariseDataset(const std::vector<CScoreTable>& tables, SUMMARY_AXIS axis) {
  Q_ASSERT(!tables.empty());
  for (const CScoreTable& table : tables) Q_ASSERT(!table.mRows.empty());
  const std::greater<double> higher;
  const std::less<double> lower;

  const std::vector<std::int64_t> settings = detail::Settings(tables, axis);
  std::vector<detail::CPooledSetting> pooled;
  std::vector<std::size_t> rows(tables.size());
  CDatasetSummary summary;
  for (std::int64_t at : settings) {
    for (std::size_t i = 0; i < tables.size(); ++i) rows[i] = detail::RowAt(tables[i], axis, at);
    pooled.push_back(detail::Pool(tables, rows));
    const CPooledCounts& counts = pooled.back().mCounts;
    summary.mCurve.push_back({at, counts.Precision(), counts.Recall(), detail::FOf(counts)});
  }
  auto ods = [&](CMeasureSummary& measure, std::size_t best, double value) {
    measure.mOds = value;
    measure.mOdsAt = settings[best];
  };
  const std::size_t n = settings.size();
  std::size_t best = detail::Best(n, [&](std::size_t s) { return pooled[s].mRandIndex; }, higher);
  ods(summary.mRandIndex, best, pooled[best].mRandIndex);
  best = detail::Best(n, [&](std::size_t s) { return pooled[s].mVariationOfInformation; }, lower);
  ods(summary.mVariationOfInformation, best, pooled[best].mVariationOfInformation);
  best = detail::Best(n, [&](std::size_t s) { return pooled[s].mCounts.Covering(); }, higher);
  ods(summary.mCovering, best, pooled[best].mCounts.Covering());
  best = detail::Best(n, [&](std::size_t s) { return summary.mCurve[s].mFMeasure; }, higher);
  ods(summary.mFMeasure, best, summary.mCurve[best].mFMeasure);
  ods(summary.mPrecision, best, summary.mCurve[best].mPrecision);
  ods(summary.mRecall, best, summary.mCurve[best].mRecall);

  // Each image's best row by a measure, then the pooled scores of those rows.
  auto ois = [&](std::function<double(const CScoreRow&)> value, bool higherIsBetter) {
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const std::vector<CScoreRow>& imageRows = tables[i].mRows;
      auto valueAt = [&](std::size_t r) { return value(imageRows[r]); };
      rows[i] = higherIsBetter ? detail::Best(imageRows.size(), valueAt, higher)
                               : detail::Best(imageRows.size(), valueAt, lower);
    }
    return detail::Pool(tables, rows);
  };
  summary.mRandIndex.mOis = ois([](const CScoreRow& r) { return r.mRandIndex; }, true).mRandIndex;
  summary.mVariationOfInformation.mOis =
      ois([](const CScoreRow& r) { return r.mVariationOfInformation; }, false).mVariationOfInformation;
  summary.mCovering.mOis =
      ois([](const CScoreRow& r) { return r.mCounts.Covering(); }, true).mCounts.Covering();
  const CPooledCounts bestF = ois([](const CScoreRow& r) { return detail::FOf(r.mCounts); }, true).mCounts;
  summary.mFMeasure.mOis = detail::FOf(bestF);
  summary.mPrecision.mOis = bestF.Precision();
  summary.mRecall.mOis = bestF.Recall();
  return summary;
}

}  // namespace evaluation
