#include "evaluation/DatasetSummary.h"

#include "common/Assert.h"
#include "evaluation/BoundaryMeasures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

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

// The row an image takes at a level.
std::size_t RowAtLevel(const CScoreTable& table, double at) {
  return std::min<std::size_t>(static_cast<std::size_t>(at), table.mRows.size()) - 1;
}

// The settings tried, in order: levels 1 .. the most levels of any image,
// every region count that occurs, from the most to the fewest, or every
// scale that occurs, negated, from the least scale to the largest (so that
// the sweep below runs over falling settings on both axes of counts and
// scales). Region counts are whole numbers far below 2^53: exact as doubles.
std::vector<double> Settings(const std::vector<CScoreTable>& tables, SUMMARY_AXIS axis) {
  std::vector<double> settings;
  if (axis == axis_level) {
    std::size_t most = 0;
    for (const CScoreTable& table : tables) most = std::max(most, table.mRows.size());
    for (std::size_t k = 1; k <= most; ++k) settings.push_back(static_cast<double>(k));
  } else {
    for (const CScoreTable& table : tables)
      for (const CScoreRow& row : table.mRows)
        settings.push_back(axis == axis_regions ? static_cast<double>(row.mRegionCount) : -row.mScale);
    std::sort(settings.begin(), settings.end(), std::greater<double>());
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

/// One change of an image's row as the setting falls: at a setting below
/// mBelow, image mTable takes row mRow.
struct CRowChange {
  double mBelow;
  std::size_t mTable;
  std::size_t mRow;
};

// At region count r an image takes its first row with at most r regions, so
// only the rows with fewer regions than all before them are ever taken, each
// from the count of the one before it down; below its fewest the image stays
// at the first row that has them, the last such row.
std::vector<CRowChange> RowChanges(const std::vector<CScoreTable>& tables) {
  std::vector<CRowChange> changes;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::vector<CScoreRow>& rows = tables[i].mRows;
    std::size_t taken = 0;
    for (std::size_t r = 1; r < rows.size(); ++r)
      if (rows[r].mRegionCount < rows[taken].mRegionCount) {
        changes.push_back({static_cast<double>(rows[taken].mRegionCount), i, r});
        taken = r;
      }
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const CRowChange& a, const CRowChange& b) { return a.mBelow > b.mBelow; });
  return changes;
}

// At scale s an image takes its last row with a scale of at most s (the
// scales never fall), so row r is taken from its own scale up; settings
// are negated scales, so a change applies at a setting of at most -scale,
// below the next double above it. Equal scales keep row order, so the last
// of them is the one taken.
std::vector<CRowChange> ScaleRowChanges(const std::vector<CScoreTable>& tables) {
  std::vector<CRowChange> changes;
  const double above = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::vector<CScoreRow>& rows = tables[i].mRows;
    for (std::size_t r = 1; r < rows.size(); ++r) changes.push_back({std::nextafter(-rows[r].mScale, above), i, r});
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const CRowChange& a, const CRowChange& b) { return a.mBelow > b.mBelow; });
  return changes;
}

/// The three measures whose dataset scores are means or sums of decimals
/// (PRI, VI, covering), and their value for a pooled setting.
enum POOLED_MEASURE { pooled_rand_index, pooled_variation, pooled_covering };

double PooledValue(const CPooledSetting& pooled, POOLED_MEASURE measure) {
  return measure == pooled_rand_index ? pooled.mRandIndex
         : measure == pooled_variation ? pooled.mVariationOfInformation
                                       : pooled.mCounts.Covering();
}

// The region counts in falling order; the images' rows change only at the
// counts where some image reaches a row with fewer regions, so the settings
// fall into runs of equal rows. The curve comes from the whole-number counts,
// kept as running sums (exact whatever the order). PRI, VI and covering are
// sums of decimals whose value depends on the order of the additions: each
// is kept as a running sum too, known to lie within a bound of the sum over
// the images in their order, which is what every run's score is; only the
// runs that the bound cannot rule out as the best are pooled in that order.
void SummariseByRegions(const std::vector<CScoreTable>& tables, const std::vector<double>& settings,
                        const std::vector<CRowChange>& changes, CDatasetSummary& summary) {
  const std::size_t imageCount = tables.size();
  struct CRun {
    std::size_t mFirst = 0;  // the position of the run's first setting
    double mRandIndex = 0.0, mVariation = 0.0, mCoveringSum = 0.0;
    std::int64_t mTruthArea = 0;
  };
  std::vector<CRun> runs;
  std::vector<std::size_t> rows(imageCount, 0);
  CPooledCounts counts;  // mCoveringSum in CRun
  double randIndex = 0.0, variation = 0.0, coveringSum = 0.0;
  double mostRandIndex = 0.0, mostVariation = 0.0, mostCovering = 0.0;
  auto add = [&](const CScoreRow& row, double sign) {
    randIndex += sign * row.mRandIndex;
    variation += sign * row.mVariationOfInformation;
    coveringSum += sign * row.mCounts.mCoveringSum;
    const std::int64_t whole = sign > 0 ? 1 : -1;
    counts.mLevelBoundary += whole * row.mCounts.mLevelBoundary;
    counts.mLevelMatched += whole * row.mCounts.mLevelMatched;
    counts.mTruthBoundary += whole * row.mCounts.mTruthBoundary;
    counts.mTruthMatched += whole * row.mCounts.mTruthMatched;
    counts.mTruthArea += whole * row.mCounts.mTruthArea;
  };
  for (const CScoreTable& table : tables) {
    add(table.mRows[0], 1.0);
    double pri = 0.0, vi = 0.0, covering = 0.0;
    for (const CScoreRow& row : table.mRows) {
      pri = std::max(pri, row.mRandIndex);
      vi = std::max(vi, row.mVariationOfInformation);
      covering = std::max(covering, row.mCounts.mCoveringSum);
    }
    mostRandIndex += pri;
    mostVariation += vi;
    mostCovering += covering;
  }
  std::size_t next = 0;
  for (std::size_t s = 0; s < settings.size(); ++s) {
    bool changed = s == 0;
    for (; next < changes.size() && changes[next].mBelow > settings[s]; ++next) {
      const CRowChange& change = changes[next];
      add(tables[change.mTable].mRows[rows[change.mTable]], -1.0);
      rows[change.mTable] = change.mRow;
      add(tables[change.mTable].mRows[change.mRow], 1.0);
      changed = true;
    }
    if (changed) runs.push_back({s, randIndex, variation, coveringSum, counts.mTruthArea});
    summary.mCurve.push_back({settings[s], counts.Precision(), counts.Recall(), FOf(counts)});
  }

  // |a sum in image order - the running sum| <= (images + 2 changes) units
  // of rounding of the largest sum; the bounds below are twice that, plus
  // the rounding of the division.
  const double unit = std::ldexp(1.0, -52);
  const double steps = double(imageCount) + 2.0 * double(changes.size()) + 8.0;
  struct CCandidates {
    POOLED_MEASURE mMeasure;
    bool mHigherIsBetter;
    std::vector<char> mRun;  // 1 for the runs that may be the best
  };
  auto candidates = [&](POOLED_MEASURE measure, bool higherIsBetter) {
    CCandidates result{measure, higherIsBetter, std::vector<char>(runs.size(), 0)};
    std::vector<double> value(runs.size()), bound(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
      double sum = runs[r].mRandIndex, most = mostRandIndex, divisor = double(imageCount);
      if (measure == pooled_variation) sum = runs[r].mVariation, most = mostVariation;
      if (measure == pooled_covering) sum = runs[r].mCoveringSum, most = mostCovering, divisor = double(runs[r].mTruthArea);
      if (divisor <= 0.0) {  // no truth area: a covering of exactly 0
        value[r] = 0.0, bound[r] = 0.0;
        continue;
      }
      value[r] = (higherIsBetter ? sum : -sum) / divisor;
      bound[r] = (steps * unit * most + 2.0 * unit * most) / divisor;
    }
    double least = -std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < runs.size(); ++r) least = std::max(least, value[r] - bound[r]);
    for (std::size_t r = 0; r < runs.size(); ++r) result.mRun[r] = value[r] + bound[r] >= least;
    return result;
  };
  CCandidates measures[3] = {candidates(pooled_rand_index, true), candidates(pooled_variation, false),
                             candidates(pooled_covering, true)};

  // The candidates pooled as every setting once was, the first of equal
  // scores taken.
  std::fill(rows.begin(), rows.end(), 0);
  next = 0;
  std::size_t best[3] = {0, 0, 0};
  double bestValue[3] = {0.0, 0.0, 0.0};
  bool found[3] = {false, false, false};
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (; next < changes.size() && changes[next].mBelow > settings[runs[r].mFirst]; ++next)
      rows[changes[next].mTable] = changes[next].mRow;
    bool pooledHere = false;
    CPooledSetting pooled;
    for (int m = 0; m < 3; ++m) {
      if (!measures[m].mRun[r]) continue;
      if (!pooledHere) pooled = Pool(tables, rows), pooledHere = true;
      const double value = PooledValue(pooled, measures[m].mMeasure);
      const bool better = measures[m].mHigherIsBetter ? value > bestValue[m] : value < bestValue[m];
      if (!found[m] || better) best[m] = runs[r].mFirst, bestValue[m] = value, found[m] = true;
    }
  }
  CMeasureSummary* const odsOf[3] = {&summary.mRandIndex, &summary.mVariationOfInformation, &summary.mCovering};
  for (int m = 0; m < 3; ++m) {
    odsOf[m]->mOds = bestValue[m];
    odsOf[m]->mOdsAt = settings[best[m]];
  }
}

}  // namespace detail

// Every setting pooled once (ODS and the curve), then every image at its own
// best level for each measure (OIS).
CDatasetSummary SummariseDataset(const std::vector<CScoreTable>& tables, SUMMARY_AXIS axis) {
  Q_ASSERT(!tables.empty());
  for (const CScoreTable& table : tables) Q_ASSERT(!table.mRows.empty() && (axis != axis_scale || table.mScales));
  const std::greater<double> higher;
  const std::less<double> lower;

  const std::vector<double> settings = detail::Settings(tables, axis);
  std::vector<std::size_t> rows(tables.size());
  CDatasetSummary summary;
  auto ods = [&](CMeasureSummary& measure, std::size_t best, double value) {
    measure.mOds = value;
    measure.mOdsAt = settings[best];
  };
  const std::size_t n = settings.size();
  if (axis == axis_level) {
    std::vector<detail::CPooledSetting> pooled;
    for (double at : settings) {
      for (std::size_t i = 0; i < tables.size(); ++i) rows[i] = detail::RowAtLevel(tables[i], at);
      pooled.push_back(detail::Pool(tables, rows));
      const CPooledCounts& counts = pooled.back().mCounts;
      summary.mCurve.push_back({at, counts.Precision(), counts.Recall(), detail::FOf(counts)});
    }
    std::size_t best = detail::Best(n, [&](std::size_t s) { return pooled[s].mRandIndex; }, higher);
    ods(summary.mRandIndex, best, pooled[best].mRandIndex);
    best = detail::Best(n, [&](std::size_t s) { return pooled[s].mVariationOfInformation; }, lower);
    ods(summary.mVariationOfInformation, best, pooled[best].mVariationOfInformation);
    best = detail::Best(n, [&](std::size_t s) { return pooled[s].mCounts.Covering(); }, higher);
    ods(summary.mCovering, best, pooled[best].mCounts.Covering());
  } else {
    detail::SummariseByRegions(tables, settings,
                               axis == axis_regions ? detail::RowChanges(tables) : detail::ScaleRowChanges(tables),
                               summary);
  }
  const std::size_t best = detail::Best(n, [&](std::size_t s) { return summary.mCurve[s].mFMeasure; }, higher);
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
  if (axis == axis_scale) {
    for (CMeasureSummary* m : {&summary.mRandIndex, &summary.mVariationOfInformation, &summary.mCovering,
                               &summary.mPrecision, &summary.mRecall, &summary.mFMeasure})
      m->mOdsAt = -m->mOdsAt;
    for (CCurvePoint& point : summary.mCurve) point.mAt = -point.mAt;
  }
  return summary;
}

}  // namespace evaluation
