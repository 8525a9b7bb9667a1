#include "evaluation/FragmentationSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using evaluation::CFragmentationRow;
using evaluation::CFragmentationTable;

/// A table from rows of (best cut or -1, level or -1), k = 1, 2, ...
CFragmentationTable Table(const std::vector<std::pair<double, double>>& rows) {
  CFragmentationTable table;
  for (const auto& row : rows) {
    CFragmentationRow r;
    r.mRegions = static_cast<std::int64_t>(table.mRows.size()) + 1;
    r.mHasBestCut = row.first >= 0;
    r.mBestCut = row.first >= 0 ? row.first : 0.0;
    r.mHasLevel = row.second >= 0;
    r.mLevel = row.second >= 0 ? row.second : 0.0;
    r.mLevelNumber = r.mHasLevel ? 7 : 0;
    table.mRows.push_back(r);
  }
  return table;
}

// Worked by hand. Image a has cuts at 1 to 4 and levels at 1 and 3; image b
// has no cut of one region, a level at 2, and its table stops at 3; image c
// has a level at 4 only.
//   k = 1: b has no cut, c no level up to 1: both absent;
//   k = 2: cuts (0.4 + 0.6 + 0.2) / 3 = 0.4; c still has no level: absent;
//   k = 3: cuts (0.5 + 0.7 + 0.3) / 3 = 0.5; levels absent (c);
//   k = 4: b's table has stopped: no cut; levels a 0.45 (from 3), b 0.6
//          (from 2), c 0.9: 0.65;
//   k = 5: only a's and c's rows go on: levels as at 4, cuts absent.
TEST(FragmentationSummary, MeanOfEveryImageAtEveryCount) {
  const std::vector<CFragmentationTable> tables = {
      Table({{0.3, 0.3}, {0.4, -1}, {0.5, 0.45}, {0.55, -1}, {0.6, -1}}),
      Table({{-1, -1}, {0.6, 0.6}, {0.7, -1}}),
      Table({{0.1, -1}, {0.2, -1}, {0.3, -1}, {0.9, 0.9}, {0.8, -1}}),
  };
  const CFragmentationTable mean = evaluation::MeanFragmentation(tables);
  ASSERT_EQ(mean.mRows.size(), 5u);
  const struct {
    bool hasCut;
    double cut;
    bool hasLevel;
    double level;
  } expected[] = {{false, 0, false, 0}, {true, 0.4, false, 0}, {true, 0.5, false, 0}, {false, 0, true, 0.65},
                  {false, 0, true, 0.65}};
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE("k " + std::to_string(k + 1));
    const CFragmentationRow& row = mean.mRows[k];
    EXPECT_EQ(row.mRegions, std::int64_t(k) + 1);
    EXPECT_EQ(row.mHasBestCut, expected[k].hasCut);
    if (expected[k].hasCut) {
      EXPECT_NEAR(row.mBestCut, expected[k].cut, 1e-12);
    }
    EXPECT_EQ(row.mHasLevel, expected[k].hasLevel);
    if (expected[k].hasLevel) {
      EXPECT_NEAR(row.mLevel, expected[k].level, 1e-12);
    }
    EXPECT_EQ(row.mLevelNumber, 0);
  }
  // One image is its own mean, but for the levels carried between its rows.
  const CFragmentationTable alone = evaluation::MeanFragmentation({tables[0]});
  EXPECT_EQ(alone.mRows[1].mBestCut, 0.4);
  EXPECT_EQ(alone.mRows[1].mLevel, 0.3);
  EXPECT_EQ(alone.mRows[4].mLevel, 0.45);
}

}  // namespace
