#include "evaluation/Contingency.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using evaluation::BuildContingencyTable;
using evaluation::CContingencyTable;
using evaluation::CLabelling;
using evaluation::CRegionRuns;
using evaluation_test::Drawn;

// a b      row runs: (0, 1) of a, (1, 1) of b, then row 1 is one run (2, 2)
// a a      of a. Region a (label 0) holds runs 0 and 2, region b run 1.
TEST(Contingency, GroupsRowRunsByRegionInRowMajorOrder) {
  CRegionRuns grouped;
  evaluation::GroupRunsByRegion(Drawn({"ab", "aa"}), grouped);
  EXPECT_EQ(grouped.mBegin, (std::vector<std::int32_t>{0, 2, 3}));
  EXPECT_EQ(grouped.mRunStart, (std::vector<std::int32_t>{0, 2, 1}));
  EXPECT_EQ(grouped.mRunLength, (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(grouped.mSizes, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(grouped.RegionCount(), 2);
}

// machine  a a    truth  x x
//          a b           y y
// Truth x (label 0) meets only machine a (2 pixels); truth y (label 1)
// meets a at its first pixel, then b.
TEST(Contingency, TableOfTwoByTwoExample) {
  CContingencyTable table;
  BuildContingencyTable(Drawn({"aa", "ab"}), Drawn({"xx", "yy"}), table);
  EXPECT_EQ(table.mPixelCount, 4);
  EXPECT_EQ(table.mMachineSizes, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(table.mTruthSizes, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(table.mTruthBegin, (std::vector<std::int32_t>{0, 1, 3}));
  EXPECT_EQ(table.mCellMachine, (std::vector<INDEX>{0, 0, 1}));
  EXPECT_EQ(table.mCellCount, (std::vector<std::int32_t>{2, 1, 1}));
}

// Against counts of label pairs kept in a map, on random patches.
TEST(Contingency, MatchesPairCountsOnRandomLabellings) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int width = 1 + trial % 9, height = 1 + trial / 5;
    const CLabelling machine = evaluation_test::Random(random, width, height, 1 + trial % 6);
    const CLabelling truth = evaluation_test::Random(random, width, height, 1 + trial % 4);
    CContingencyTable table;
    BuildContingencyTable(machine, truth, table);

    std::map<std::pair<INDEX, INDEX>, std::int32_t> expected;
    std::vector<std::int32_t> machineSizes(machine.mRegionCount), truthSizes(truth.mRegionCount);
    for (std::int32_t p = 0; p < machine.PixelCount(); ++p) {
      ++expected[{truth.mLabels[p], machine.mLabels[p]}];
      ++machineSizes[machine.mLabels[p]];
      ++truthSizes[truth.mLabels[p]];
    }
    std::map<std::pair<INDEX, INDEX>, std::int32_t> actual;
    ASSERT_EQ(table.mTruthBegin.size(), std::size_t(truth.mRegionCount) + 1);
    for (INDEX j = 0; j < truth.mRegionCount; ++j)
      for (std::int32_t c = table.mTruthBegin[j]; c < table.mTruthBegin[j + 1]; ++c)
        EXPECT_TRUE(actual.emplace(std::make_pair(j, table.mCellMachine[c]), table.mCellCount[c]).second);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(table.mMachineSizes, machineSizes);
    EXPECT_EQ(table.mTruthSizes, truthSizes);
    EXPECT_EQ(table.mPixelCount, machine.PixelCount());
  }
}

// Merging the regions of a random labelling by a random parent map gives,
// vector for vector, the table built from the merged labels' pixels: the
// same cells in the same order (first pixel within each truth region),
// sizes and counts. A parent that no region has is a region of size 0.
TEST(Contingency, MergingRegionsEqualsBuildingFromTheMergedLabels) {
  std::mt19937 random(77);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    const CLabelling fine = evaluation_test::Random(random, 19, 13, 40);
    const CLabelling truth = evaluation_test::Random(random, 19, 13, 5);
    CRegionRuns runs;
    evaluation::GroupRunsByRegion(truth, runs);
    const INDEX parents = 1 + trial;
    std::vector<INDEX> parent(static_cast<std::size_t>(fine.mRegionCount));
    for (INDEX& p : parent) p = static_cast<INDEX>(random() % static_cast<unsigned>(parents));
    std::vector<INDEX> coarse(fine.mLabels.size());
    for (std::size_t p = 0; p < coarse.size(); ++p) coarse[p] = parent[static_cast<std::size_t>(fine.mLabels[p])];

    CContingencyTable merged, built;
    BuildContingencyTable(fine, truth, runs, merged);
    evaluation::MergeMachineRegions(parent.data(), parents, merged);
    BuildContingencyTable(coarse.data(), parents, truth, runs, built);
    EXPECT_EQ(merged.mPixelCount, built.mPixelCount);
    EXPECT_EQ(merged.mMachineSizes, built.mMachineSizes);
    EXPECT_EQ(merged.mTruthSizes, built.mTruthSizes);
    EXPECT_EQ(merged.mTruthBegin, built.mTruthBegin);
    EXPECT_EQ(merged.mCellMachine, built.mCellMachine);
    EXPECT_EQ(merged.mCellCount, built.mCellCount);
  }
}

}  // namespace
