#include "evaluation/FragmentationTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using evaluation::CFragmentationTable;

// What the program prints reads back as it was (to the six decimals), and
// the text form marks what is absent and names the level.
TEST(FragmentationTable, PrintedTablesReadBack) {
  CFragmentationTable table;
  table.mRows.resize(3);
  for (std::size_t i = 0; i < 3; ++i) table.mRows[i].mRegions = std::int64_t(i) + 1;
  table.mRows[1].mHasBestCut = table.mRows[2].mHasBestCut = true;
  table.mRows[1].mBestCut = 0.25;
  table.mRows[2].mBestCut = 1.0 / 3;
  table.mRows[2].mHasLevel = true;
  table.mRows[2].mLevel = 0.125;
  table.mRows[2].mLevelNumber = 12;
  std::ostringstream csv, text;
  evaluation::PrintFragmentationCsv(csv, table);
  EXPECT_EQ(csv.str(), "regions,best_cut,level\n1,,\n2,0.250000,\n3,0.333333,0.125000\n");
  evaluation::PrintFragmentationText(text, table);
  EXPECT_EQ(text.str(),
            "regions  best_cut     level\n"
            "      1         -         -\n"
            "      2  0.250000         -\n"
            "      3  0.333333  0.125000  level 12\n"
            "best cut: 3 regions (0.333333)\n"
            "best level: level 12, 3 regions (0.125000)\n");

  CFragmentationTable back;
  std::string reason;
  ASSERT_TRUE(evaluation::ParseFragmentationTable(csv.str(), back, reason)) << reason;
  ASSERT_EQ(back.mRows.size(), 3u);
  EXPECT_FALSE(back.mRows[0].mHasBestCut);
  EXPECT_FALSE(back.mRows[0].mHasLevel);
  EXPECT_EQ(back.mRows[1].mBestCut, 0.25);
  EXPECT_EQ(back.mRows[2].mBestCut, 0.333333);
  EXPECT_EQ(back.mRows[2].mLevel, 0.125);
  EXPECT_EQ(back.mRows[2].mLevelNumber, 0);
}

// A fragmentation table is known by its best_cut column, whatever else it holds.
TEST(FragmentationTable, KnownByItsColumns) {
  EXPECT_TRUE(evaluation::IsFragmentationHeading({"level", "best_cut", "regions"}));
  EXPECT_FALSE(evaluation::IsFragmentationHeading({"level", "regions", "pri", "vi_bits", "covering"}));
}

}  // namespace
