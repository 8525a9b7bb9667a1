#include "evaluation/DatasetSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using evaluation::CDatasetSummary;
using evaluation::CScoreRow;
using evaluation::CScoreTable;

struct CRowValues {
  std::int64_t regions;
  double pri, vi;
  std::int64_t levelBoundary, levelMatched, truthBoundary, truthMatched;
  double coveringSum;
};

CScoreTable Table(const std::vector<CRowValues>& values) {
  CScoreTable table;
  table.mViColumn = "vi_bits";
  for (const CRowValues& v : values) {
    CScoreRow row;
    row.mLevel = static_cast<std::int32_t>(table.mRows.size()) + 1;
    row.mRegionCount = v.regions;
    row.mRandIndex = v.pri;
    row.mVariationOfInformation = v.vi;
    row.mCounts.mLevelBoundary = v.levelBoundary;
    row.mCounts.mLevelMatched = v.levelMatched;
    row.mCounts.mTruthBoundary = v.truthBoundary;
    row.mCounts.mTruthMatched = v.truthMatched;
    row.mCounts.mCoveringSum = v.coveringSum;
    row.mCounts.mTruthArea = 100;
    table.mRows.push_back(row);
  }
  return table;
}

// Three images of three levels, truth area 100 each:
//   level: regions, PRI, VI, level boundary/matched, truth boundary/matched, covering sum
const std::vector<CScoreTable> kDataset = {
    Table({{30, 0.70, 2.0, 100, 50, 50, 40, 30},
           {10, 0.80, 1.5, 50, 40, 50, 30, 60},
           {2, 0.60, 1.8, 10, 10, 50, 10, 50}}),
    Table({{20, 0.90, 1.0, 80, 60, 100, 60, 70},
           {8, 0.85, 1.2, 40, 36, 100, 40, 55},
           {3, 0.50, 2.5, 20, 20, 100, 20, 40}}),
    Table({{40, 0.60, 2.2, 60, 20, 40, 20, 20},
           {12, 0.65, 2.0, 30, 20, 40, 20, 40},
           {4, 0.75, 1.6, 20, 18, 40, 18, 65}}),
};

const double kClose = 1e-12;

// By level, worked by hand. Pooled at each level:
//   1: PRI 2.2/3, VI 5.2/3, covering 120/300, P 130/240, R 120/190,
//      F = 2 * 130 * 120 / (130 * 190 + 240 * 120) = 31200/53500;
//   2: PRI 2.3/3, VI 4.7/3, covering 155/300, P 96/120, R 90/190,
//      F = 17280/29040;
//   3: PRI 1.85/3, VI 5.9/3, covering 155/300 (equal to level 2's, so
//      level 2 keeps the ODS), P 48/50, R 48/190, F = 4608/11520 = 0.4.
// ODS: PRI, VI, covering and F all at level 2.
// OIS, each image at its own best level:
//   PRI 0.8 (A, 2), 0.9 (B, 1), 0.75 (C, 3): mean 2.45/3;
//   VI 1.5, 1.0, 1.6: mean 4.1/3;
//   covering 60 (A, 2), 70 (B, 1), 65 (C, 3): 195/300;
//   F per image, 2ac / (ad + bc) for P = a/b and R = c/d, levels 1 to 3:
//   A 4000/6500, 2400/3500, 200/600 (best 2); B 7200/10800, 2880/5200,
//   800/2400 (best 1); C 800/2000, 800/1400, 648/1080 (best 3); pooled
//   P 118/150, R 108/190, F = 25488/38620.
TEST(DatasetSummary, OdsAndOisByLevel) {
  const CDatasetSummary s = evaluation::SummariseDataset(kDataset, evaluation::axis_level);
  EXPECT_NEAR(s.mRandIndex.mOds, 2.3 / 3, kClose);
  EXPECT_NEAR(s.mVariationOfInformation.mOds, 4.7 / 3, kClose);
  EXPECT_NEAR(s.mCovering.mOds, 155.0 / 300, kClose);
  EXPECT_NEAR(s.mFMeasure.mOds, 17280.0 / 29040, kClose);
  EXPECT_NEAR(s.mPrecision.mOds, 0.8, kClose);
  EXPECT_NEAR(s.mRecall.mOds, 90.0 / 190, kClose);
  for (const evaluation::CMeasureSummary* m : {&s.mRandIndex, &s.mVariationOfInformation, &s.mCovering,
                                               &s.mPrecision, &s.mRecall, &s.mFMeasure})
    EXPECT_EQ(m->mOdsAt, 2);

  EXPECT_NEAR(s.mRandIndex.mOis, 2.45 / 3, kClose);
  EXPECT_NEAR(s.mVariationOfInformation.mOis, 4.1 / 3, kClose);
  EXPECT_NEAR(s.mCovering.mOis, 195.0 / 300, kClose);
  EXPECT_NEAR(s.mFMeasure.mOis, 25488.0 / 38620, kClose);
  EXPECT_NEAR(s.mPrecision.mOis, 118.0 / 150, kClose);
  EXPECT_NEAR(s.mRecall.mOis, 108.0 / 190, kClose);

  ASSERT_EQ(s.mCurve.size(), 3u);
  const double precision[] = {130.0 / 240, 0.8, 0.96}, recall[] = {120.0 / 190, 90.0 / 190, 48.0 / 190};
  const double f[] = {31200.0 / 53500, 17280.0 / 29040, 0.4};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.mCurve[k].mAt, std::int64_t(k) + 1);
    EXPECT_NEAR(s.mCurve[k].mPrecision, precision[k], kClose);
    EXPECT_NEAR(s.mCurve[k].mRecall, recall[k], kClose);
    EXPECT_NEAR(s.mCurve[k].mFMeasure, f[k], kClose);
  }
}

// By region count: the counts tried are 40, 30, 20, 12, 10, 8, 4, 3, 2, and
// at r each image takes its first level with at most r regions (C, whose
// fewest is 4, takes its level 3 at 3 and 2). At 20 the images take levels
// 2, 1, 2: P 120/160, R 110/190, F = 26400/40400, the best F. At 10 they
// take 2, 2, 3: PRI 2.4/3, VI 4.3/3, covering 180/300, the best of those.
// OIS does not depend on the axis.
TEST(DatasetSummary, OdsByRegionCount) {
  const CDatasetSummary s = evaluation::SummariseDataset(kDataset, evaluation::axis_regions);
  const std::int64_t tried[] = {40, 30, 20, 12, 10, 8, 4, 3, 2};
  ASSERT_EQ(s.mCurve.size(), 9u);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(s.mCurve[k].mAt, tried[k]);
  EXPECT_NEAR(s.mCurve[7].mFMeasure, 0.4, kClose);
  EXPECT_EQ(s.mFMeasure.mOdsAt, 20);
  EXPECT_NEAR(s.mFMeasure.mOds, 26400.0 / 40400, kClose);
  EXPECT_NEAR(s.mPrecision.mOds, 0.75, kClose);
  EXPECT_EQ(s.mRandIndex.mOdsAt, 10);
  EXPECT_NEAR(s.mRandIndex.mOds, 0.8, kClose);
  EXPECT_EQ(s.mVariationOfInformation.mOdsAt, 10);
  EXPECT_NEAR(s.mVariationOfInformation.mOds, 4.3 / 3, kClose);
  EXPECT_EQ(s.mCovering.mOdsAt, 10);
  EXPECT_NEAR(s.mCovering.mOds, 0.6, kClose);
  EXPECT_NEAR(s.mFMeasure.mOis, 25488.0 / 38620, kClose);
}

// An image with fewer levels stays at its last one for the levels beyond.
TEST(DatasetSummary, ShortPyramidStaysAtItsTop) {
  const std::vector<CScoreTable> tables = {kDataset[0], Table({{5, 0.5, 1.0, 10, 5, 20, 10, 40}})};
  const CDatasetSummary s = evaluation::SummariseDataset(tables, evaluation::axis_level);
  ASSERT_EQ(s.mCurve.size(), 3u);
  EXPECT_NEAR(s.mCurve[2].mPrecision, 15.0 / 20, kClose);
  EXPECT_NEAR(s.mCurve[2].mRecall, 20.0 / 70, kClose);
  EXPECT_NEAR(s.mRandIndex.mOds, 0.65, kClose);
  EXPECT_EQ(s.mRandIndex.mOdsAt, 2);
}

// A summary by its definition, setting by setting: the row `rowAt` gives
// every image, the images' values added in their order, the first of equal
// scores taken.
CDatasetSummary AsDefined(const std::vector<CScoreTable>& tables, const std::vector<double>& settings,
                          const std::function<std::size_t(const CScoreTable&, double)>& rowAt) {
  CDatasetSummary summary;
  double best[3] = {0, 0, 0};
  for (std::size_t s = 0; s < settings.size(); ++s) {
    double pri = 0, vi = 0;
    evaluation::CPooledCounts counts;
    for (const CScoreTable& t : tables) {
      const CScoreRow& row = t.mRows[rowAt(t, settings[s])];
      pri += row.mRandIndex;
      vi += row.mVariationOfInformation;
      counts += row.mCounts;
    }
    const double values[3] = {pri / double(tables.size()), vi / double(tables.size()), counts.Covering()};
    evaluation::CMeasureSummary* const measures[3] = {&summary.mRandIndex, &summary.mVariationOfInformation,
                                                      &summary.mCovering};
    for (int m = 0; m < 3; ++m)
      if (s == 0 || (m == 1 ? values[m] < best[m] : values[m] > best[m])) {
        best[m] = values[m];
        measures[m]->mOds = values[m];
        measures[m]->mOdsAt = settings[s];
      }
    const double p = counts.Precision(), r = counts.Recall();
    summary.mCurve.push_back({settings[s], p, r, p + r > 0 ? 2 * p * r / (p + r) : 0.0});
  }
  return summary;
}

// By region count: every image's first row with at most r regions (else
// its first with the fewest), the counts tried from the most to the fewest.
CDatasetSummary ByRegionsAsDefined(const std::vector<CScoreTable>& tables) {
  std::vector<double> settings;
  for (const CScoreTable& t : tables)
    for (const CScoreRow& row : t.mRows) settings.push_back(double(row.mRegionCount));
  std::sort(settings.begin(), settings.end(), std::greater<double>());
  settings.erase(std::unique(settings.begin(), settings.end()), settings.end());
  return AsDefined(tables, settings, [](const CScoreTable& t, double r) {
    std::size_t taken = 0, fewest = 0;
    for (taken = 0; taken < t.mRows.size() && double(t.mRows[taken].mRegionCount) > r; ++taken)
      if (t.mRows[taken].mRegionCount < t.mRows[fewest].mRegionCount) fewest = taken;
    return taken < t.mRows.size() ? taken : fewest;
  });
}

// By scale: every image's last row with a scale of at most s (else its
// first row), the scales tried from the least to the largest.
CDatasetSummary ByScaleAsDefined(const std::vector<CScoreTable>& tables) {
  std::vector<double> settings;
  for (const CScoreTable& t : tables)
    for (const CScoreRow& row : t.mRows) settings.push_back(row.mScale);
  std::sort(settings.begin(), settings.end());
  settings.erase(std::unique(settings.begin(), settings.end()), settings.end());
  return AsDefined(tables, settings, [](const CScoreTable& t, double s) {
    std::size_t taken = 0;
    for (std::size_t r = 0; r < t.mRows.size(); ++r)
      if (t.mRows[r].mScale <= s) taken = r;
    return taken;
  });
}

// The three images of kDataset with scales: the first row of A above every
// setting below 1, equal scales in B and C.
//   A: 1, 2, 3     B: 1.5, 1.5, 4     C: 0.5, 2, 2
// Rows taken at the scales tried, 0.5, 1, 1.5, 2, 3, 4 (A, B, C):
//   1 1 1, 1 1 1, 1 2 1, 2 2 3, 3 2 3, 3 3 3
// covering sums 120, 120, 105, 180, 170, 155; PRI sums 2.2, 2.2, 2.15,
// 2.4, 2.2, 1.85; VI sums 5.2, 5.2, 5.4, 4.3, 4.6, 5.9: every ODS at 2.
TEST(DatasetSummary, OdsByScaleTakesTheLastLevelAtOrBelowIt) {
  std::vector<CScoreTable> tables = kDataset;
  const double scales[3][3] = {{1, 2, 3}, {1.5, 1.5, 4}, {0.5, 2, 2}};
  for (int i = 0; i < 3; ++i) {
    tables[i].mScales = true;
    for (int r = 0; r < 3; ++r) tables[i].mRows[r].mScale = scales[i][r];
  }
  const CDatasetSummary s = evaluation::SummariseDataset(tables, evaluation::axis_scale);
  EXPECT_EQ(s.mCovering.mOdsAt, 2.0);
  EXPECT_NEAR(s.mCovering.mOds, 180.0 / 300.0, kClose);
  EXPECT_EQ(s.mRandIndex.mOdsAt, 2.0);
  EXPECT_NEAR(s.mRandIndex.mOds, 2.4 / 3.0, kClose);
  EXPECT_EQ(s.mVariationOfInformation.mOdsAt, 2.0);
  EXPECT_NEAR(s.mVariationOfInformation.mOds, 4.3 / 3.0, kClose);
  const std::vector<double> tried = {0.5, 1, 1.5, 2, 3, 4};
  ASSERT_EQ(s.mCurve.size(), tried.size());
  for (std::size_t k = 0; k < tried.size(); ++k) EXPECT_EQ(s.mCurve[k].mAt, tried[k]);
  // OIS does not depend on the axis.
  const CDatasetSummary byLevel = evaluation::SummariseDataset(tables, evaluation::axis_level);
  EXPECT_EQ(s.mCovering.mOis, byLevel.mCovering.mOis);
  EXPECT_EQ(s.mFMeasure.mOis, byLevel.mFMeasure.mOis);
}

// Random datasets whose values come from a few decimals, so that many
// settings score nearly or exactly alike and the order of the additions
// decides: the sweep must pick what the definition picks, bit for bit.
TEST(DatasetSummary, ByRegionsAndScaleSweepsAgreeBitForBitWithTheDefinition) {
  std::mt19937 random(7);
  const double decimals[] = {0.1, 0.2, 0.3, 0.7, 0.15, 0.05, 1.0 / 3.0, 0.0};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<CScoreTable> tables;
    const int images = 1 + int(random() % 12);
    for (int i = 0; i < images; ++i) {
      std::vector<CRowValues> rows;
      const int levels = 1 + int(random() % 9);
      std::int64_t regions = 5 + std::int64_t(random() % 40);
      double scale = -5.0 + double(random() % 10);
      std::vector<double> scales;
      for (int l = 0; l < levels; ++l) {
        // Scales that never fall, often repeated.
        scale += decimals[random() % 8];
        scales.push_back(scale);
        // Mostly falling region counts, with repeats and rises.
        regions = std::max<std::int64_t>(1, regions + std::int64_t(random() % 7) - 4);
        const std::int64_t boundary = std::int64_t(random() % 20), truth = 1 + std::int64_t(random() % 20);
        rows.push_back({regions, decimals[random() % 8], 3 * decimals[random() % 8], boundary,
                        boundary ? std::int64_t(random() % (boundary + 1)) : 0, truth,
                        std::int64_t(random() % (truth + 1)), 100 * decimals[random() % 8]});
      }
      tables.push_back(Table(rows));
      tables.back().mScales = true;
      for (int l = 0; l < levels; ++l) tables.back().mRows[l].mScale = scales[l];
    }
    for (const evaluation::SUMMARY_AXIS axis : {evaluation::axis_regions, evaluation::axis_scale}) {
      SCOPED_TRACE(axis == evaluation::axis_regions ? "by regions" : "by scale");
      const CDatasetSummary fast = evaluation::SummariseDataset(tables, axis);
      const CDatasetSummary defined =
          axis == evaluation::axis_regions ? ByRegionsAsDefined(tables) : ByScaleAsDefined(tables);
      EXPECT_EQ(fast.mRandIndex.mOds, defined.mRandIndex.mOds);
      EXPECT_EQ(fast.mRandIndex.mOdsAt, defined.mRandIndex.mOdsAt);
      EXPECT_EQ(fast.mVariationOfInformation.mOds, defined.mVariationOfInformation.mOds);
      EXPECT_EQ(fast.mVariationOfInformation.mOdsAt, defined.mVariationOfInformation.mOdsAt);
      EXPECT_EQ(fast.mCovering.mOds, defined.mCovering.mOds);
      EXPECT_EQ(fast.mCovering.mOdsAt, defined.mCovering.mOdsAt);
      ASSERT_EQ(fast.mCurve.size(), defined.mCurve.size());
      for (std::size_t c = 0; c < fast.mCurve.size(); ++c) {
        EXPECT_EQ(fast.mCurve[c].mAt, defined.mCurve[c].mAt);
        EXPECT_EQ(fast.mCurve[c].mPrecision, defined.mCurve[c].mPrecision);
        EXPECT_EQ(fast.mCurve[c].mRecall, defined.mCurve[c].mRecall);
      }
    }
  }
}

}  // namespace
