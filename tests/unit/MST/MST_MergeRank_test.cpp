#include "MST/MST_MergeRank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/SelectionFixtures.h"

namespace {

using namespace selectionfixtures;
typedef std::vector<INDEX> V;

// The 3 by 2 image of SelectionFixtures.h with sizes given to its faces by
// hand: the top row large (100 pixels each), the bottom row small.
//
//     face 0 (100)  9  face 2 (100) 11  face 3 (100)
//          3              4               5
//     face 4 (2)   10  face 5 (4)   12  face 6 (1)
void BuildSized(PYRAMID& pyramid) {
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  MAP& base = pyramid.GetTopMap();
  const INDEX sizes[][2] = {{0, 100}, {2, 100}, {3, 100}, {4, 2}, {5, 4}, {6, 1}};
  for (const auto& s : sizes) base.GetFaceData(s[0]).mSize = s[1];
  const double weights[][2] = {{9, 1.0}, {11, 2.0}, {3, 4.0}, {10, 5.0}, {12, 8.0}, {4, 9.0}, {5, 9.5}};
  for (const auto& w : weights) base.GetEdgeData(static_cast<INDEX>(w[0])) = w[1];
}

TEST(MergeRankTest, WeightLessTheAllowanceOverTheSmallerRegion) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildSized(pyramid));
  const MAP& base = pyramid.GetTopMap();
  const struct {
    INDEX edge;
    double smallFirst, rank;
  } cases[] = {
      {9, 0.0, 1.0},     // by weight alone
      {9, 10.0, 0.9},    // 1 - 10 / 100
      {3, 10.0, -1.0},   // 4 - 10 / 2: face 4 is the smaller
      {10, 10.0, 0.0},   // 5 - 10 / 2
      {12, 10.0, -2.0},  // 8 - 10 / 1
      {4, 10.0, 6.5},    // 9 - 10 / 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << ", B " << c.smallFirst);
    EXPECT_DOUBLE_EQ(MergeRank(base, c.edge, c.smallFirst), c.rank);
  }
}

TEST(MergeRankTest, FractionByRankTakesSmallRegionsFirst) {
  // Marked 3, 9, 10, 11, 12; half of them (the 3rd of 5) stay.
  const struct {
    double smallFirst;
    V kept;
  } cases[] = {
      {0.0, {3, 9, 11}},    // weights 1 (9), 2 (11), 4 (3) | 5, 8
      {10.0, {3, 10, 12}},  // ranks -2 (12), -1 (3), 0 (10) | 0.9 (9), 1.9 (11)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smallFirst);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(BuildSized(pyramid));
    std::vector<bool> marks = Marks(kSmallEdgeCount, {3, 9, 10, 11, 12});
    FractionFilterEdges(pyramid.GetTopMap(), marks, 0.5, std::vector<bool>(), c.smallFirst);
    EXPECT_EQ(MarkedEdges(marks), c.kept);
  }
}

TEST(MergeRankTest, StepScaleIsTheFractionsCutElseTheLargestRank) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildSized(pyramid));
  const MAP& base = pyramid.GetTopMap();
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::vector<bool> marks = Marks(kSmallEdgeCount, {3, 10, 12});
  // The fraction's cut, whatever the marks: exempt ones may lie above it.
  EXPECT_EQ(StepScale(base, marks, -1.0, 10.0), -1.0);
  // No cut: the largest rank of the marks.
  EXPECT_EQ(StepScale(base, marks, none, 10.0), 0.0);  // edge 10: 5 - 10 / 2
  EXPECT_EQ(StepScale(base, marks, none, 0.0), 8.0);   // by weight: edge 12
  EXPECT_EQ(StepScale(base, Marks(kSmallEdgeCount, {12}), none, 10.0), -2.0);

  // FractionFilterEdges gives the cut it made, NaN when it made none.
  std::vector<bool> cut = Marks(kSmallEdgeCount, {3, 9, 10, 11, 12});
  EXPECT_EQ(FractionFilterEdges(base, cut, 0.5, std::vector<bool>(), 10.0), 0.0);
  EXPECT_EQ(FractionFilterEdges(base, cut, 0.5, std::vector<bool>(), 0.0), 5.0);  // weights 4, 5, 8 left
  EXPECT_TRUE(std::isnan(FractionFilterEdges(base, cut, 1.0, std::vector<bool>(), 10.0)));
  std::vector<bool> empty = Marks(kSmallEdgeCount, {});
  EXPECT_TRUE(std::isnan(FractionFilterEdges(base, empty, 0.5, std::vector<bool>(), 10.0)));
}

}  // namespace
