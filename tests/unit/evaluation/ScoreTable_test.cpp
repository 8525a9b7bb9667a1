#include "evaluation/ScoreTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using evaluation::CScoreTable;

// Fifteen columns and a closing line end, so a row can be appended directly. The field-count case
// below relies on the fifteen.
const std::string kHeading =
    "level,regions,pri,vi_bits,covering,precision,recall,f,level_boundary,level_matched,"
    "truth_boundary,truth_matched,covering_sum,truth_area,file\n";

// Columns found by name, the file quoted with a comma, a doubled quote and
// a line break in it, CRLF line ends, and a column the summary ignores.
TEST(ScoreTable, ReadsRowsByColumnName) {
  // The order differs from kHeading, so reading by position would mix up values: the third field,
  // 1.5, belongs to vi_nats and the fifth, 7, to regions. The first record spans two text lines
  // because of the quoted line break, yet must give one row.
  const std::string text =
      "file,extra,vi_nats,pri,regions,level,truth_area,covering_sum,truth_matched,truth_boundary,"
      "level_matched,level_boundary\r\n"
      "\"a,\"\"b\"\"\nc.bsi\",x,1.5,0.25,7,1,200,150.5,3,9,4,6\r\n"
      "b.bsi,,0,1,1,2,200,0,0,9,0,0\r\n";
  CScoreTable table;
  std::string reason;
  ASSERT_TRUE(evaluation::ParseScoreTable(text, table, reason)) << reason;
  EXPECT_EQ(table.mViColumn, "vi_nats");
  ASSERT_EQ(table.mRows.size(), 2u);
  const evaluation::CScoreRow& row = table.mRows[0];
  EXPECT_EQ(row.mLevel, 1);
  EXPECT_EQ(row.mRegionCount, 7);
  // Exact comparison is sound here because 0.25, 1.5 and 150.5 are exact in binary.
  EXPECT_EQ(row.mRandIndex, 0.25);
  EXPECT_EQ(row.mVariationOfInformation, 1.5);
  EXPECT_EQ(row.mCounts.mLevelBoundary, 6);
  EXPECT_EQ(row.mCounts.mLevelMatched, 4);
  EXPECT_EQ(row.mCounts.mTruthBoundary, 9);
  EXPECT_EQ(row.mCounts.mTruthMatched, 3);
  EXPECT_EQ(row.mCounts.mCoveringSum, 150.5);
  EXPECT_EQ(row.mCounts.mTruthArea, 200);
  EXPECT_EQ(table.mRows[1].mLevel, 2);
}

// The scale column of a run read from its hierarchy file: signed decimals
// that never fall; a table without it has no scales.
TEST(ScoreTable, ReadsTheScaleColumnWhenThereIsOne) {
  // Leaves out covering, precision, recall, f and file, so the parses below also show that a table
  // can do without them.
  const std::string heading =
      "level,regions,scale,pri,vi_bits,level_boundary,level_matched,truth_boundary,truth_matched,covering_sum,"
      "truth_area\n";
  CScoreTable table;
  std::string reason;
  // Two equal scales in a row are accepted, -998.5 and -998.5; only a fall is refused.
  ASSERT_TRUE(evaluation::ParseScoreTable(heading + "1,9,-998.5,0.5,1,4,2,6,3,50,100\n2,5,-998.5,0.5,1,4,2,6,3,50,100\n"
                                                    "3,2,7.25,0.5,1,4,2,6,3,50,100\n",
                                          table, reason))
      << reason;
  EXPECT_TRUE(table.mScales);
  ASSERT_EQ(table.mRows.size(), 3u);
  EXPECT_EQ(table.mRows[0].mScale, -998.5);
  EXPECT_EQ(table.mRows[1].mScale, -998.5);
  EXPECT_EQ(table.mRows[2].mScale, 7.25);
  // Parses into the table that has just held scales, so mScales must be set back to false, not
  // merely left alone.
  ASSERT_TRUE(evaluation::ParseScoreTable(kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n", table,
                                          reason));
  EXPECT_FALSE(table.mScales);

  const struct {
    std::string rows, reason;
  } refused[] = {
      {"1,9,2.5,0.5,1,4,2,6,3,50,100\n2,5,2.25,0.5,1,4,2,6,3,50,100\n", "line 3: the scale falls below the row's before"},
      {"1,9,--2,0.5,1,4,2,6,3,50,100\n", "line 2: scale is not a decimal number from -10^15 to 10^15"},
      {"1,9,2e16,0.5,1,4,2,6,3,50,100\n", "line 2: scale is not a decimal number from -10^15 to 10^15"},
      {"1,9,,0.5,1,4,2,6,3,50,100\n", "line 2: scale is not a decimal number from -10^15 to 10^15"},
      {"1,9,+2,0.5,1,4,2,6,3,50,100\n", "line 2: scale is not a decimal number from -10^15 to 10^15"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.rows);
    EXPECT_FALSE(evaluation::ParseScoreTable(heading + c.rows, table, reason));
    EXPECT_EQ(reason, c.reason);
  }
  // The row gets an extra leading field too, twelve fields under twelve columns, so the repeated
  // name is the only thing wrong.
  EXPECT_FALSE(evaluation::ParseScoreTable("scale," + heading + "1,1,9,2,0.5,1,4,2,6,3,50,100\n", table, reason));
  EXPECT_EQ(reason, "the column scale appears twice in the heading");
}

// What other tools write: a UTF-8 byte-order mark, lines ending in CR alone
// (the line numbers still count them), mixed line ends.
TEST(ScoreTable, ReadsAByteOrderMarkAndEveryLineEnd) {
  const std::string row1 = "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi";
  const std::string row2 = "2,2,0.25,1.5,0.5,0.5,0.5,0.5,4,2,6,3,50,100,b.bsi";
  std::string heading = kHeading;
  // Drops the heading's own "\n" so that each line end under test can take its place.
  heading.pop_back();
  for (const std::string end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    // The first text has the byte-order mark and ends with a line end. The second mixes the tested
    // line end with CRLF and stops without one, so its last row must still be read.
    for (const std::string& text : {"\xEF\xBB\xBF" + heading + end + row1 + end + row2 + end,
                                    heading + end + row1 + "\r\n" + row2}) {
      CScoreTable table;
      std::string reason;
      ASSERT_TRUE(evaluation::ParseScoreTable(text, table, reason)) << reason;
      ASSERT_EQ(table.mRows.size(), 2u);
      EXPECT_EQ(table.mRows[1].mRandIndex, 0.25);
    }
    CScoreTable table;
    std::string reason;
    // The repeated level 1 stands on the third line. Ignoring a lone CR, or counting CRLF as two
    // ends, would give another number in the reason.
    EXPECT_FALSE(evaluation::ParseScoreTable(heading + end + row1 + end + row1 + end, table, reason));
    EXPECT_EQ(reason, "line 3: level 1 where level 2 comes next");
  }
}

// Text that is not a table: the reason names what is wrong and where.
TEST(ScoreTable, RefusesWhatIsNotATable) {
  // Valid on its own, so in the cases below the refusal comes from what was changed or added.
  const std::string row = "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n";
  struct Case {
    std::string text, reason;
  };
  // Bounds are tried just outside: 1099511627777 is 2^40 + 1, and 5 matched pixels stand against 4
  // boundary pixels. The explicit length 8 in the case with a zero byte keeps "0.5", the zero and
  // "junk" in the string; without it the string would end at 0.5 and be a valid pri.
  const Case cases[] = {
      {"", "no heading and no rows"},
      {kHeading, "a heading but no rows"},
      {"level,regions,pri,vi,covering,precision,recall,f,file\n1,3,0.5,1,0.5,0.5,0.5,0.5,a.bsi\n",
       "no column level_boundary (the per-image tables come from quarrow-eval --protocol standard --csv)"},
      {kHeading + "1,3,0.5,1.0\n", "line 2 has 4 fields, the heading 15"},
      {kHeading + row + row, "line 3: level 1 where level 2 comes next"},
      {kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,5,6,3,50,100,a.bsi\n",
       "line 2: more matched than boundary pixels, or a covering sum above the truth area"},
      {kHeading + "1,-3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: regions is not a whole number from 0 to 2^40"},
      {kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,1099511627777,a.bsi\n",
       "line 2: truth_area is not a whole number from 0 to 2^40"},
      {kHeading + "1,3,0.5,nan,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: vi_bits is not a decimal number from 0 to 128"},
      // Measures in their ranges, decimal numbers only.
      {kHeading + "1,3,5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: pri is not a decimal number from 0 to 1"},
      {kHeading + "1,3,0.5,1e308,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: vi_bits is not a decimal number from 0 to 128"},
      {kHeading + "1,3,0.5,0x1p3,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: vi_bits is not a decimal number from 0 to 128"},
      {kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,inf,100,a.bsi\n",
       "line 2: covering_sum is not a decimal number from 0 to 2^40"},
      {kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3, 50,100,a.bsi\n",
       "line 2: covering_sum is not a decimal number from 0 to 2^40"},
      {kHeading + "1,3," + std::string("0.5\0junk", 8) + ",1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: pri is not a decimal number from 0 to 1"},
      {kHeading + "1,0x3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,a.bsi\n",
       "line 2: regions is not a whole number from 0 to 2^40"},
      // A column named twice: neither can be taken for the other.
      {"pri," + kHeading + "0.9," + row, "the column pri appears twice in the heading"},
      {kHeading + "1,3,0.5,1.0,0.5,0.5,0.5,0.5,4,2,6,3,50,100,\"a.bsi\n",
       "a quote that is never closed"},
      {"vi_bits,vi_nats,level,regions,pri,level_boundary,level_matched,truth_boundary,truth_matched,"
       "covering_sum,truth_area\n",
       "both a vi_bits and a vi_nats column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CScoreTable table;
    std::string reason;
    EXPECT_FALSE(evaluation::ParseScoreTable(c.text, table, reason));
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
