/*
 * Checks that a grid computed directly from the pixels can stand in for the map of a pyramid's
 * base level. Both are built from the same pixel buffer and then questioned through the same
 * calls, with the map's answers as the reference. A second test compares the sizes the grid
 * accepts with those the pyramid's initialisation takes.
 */
#include "MST/MST_BaseGrid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MST/MST_BaseLevel.h"

namespace {

// The grid answers for the base level's map: the same region data of every
// face, the same weight of every edge, the same faces on the sides of every
// edge and around every face, grey and colour, from the smallest image up.
TEST(BaseGridTest, AnswersAsTheBaseLevelsMap) {
  std::mt19937 generator(5);
  // Unequal sides such as 2 by 3 and 3 by 2 would expose a mix-up of width and height.
  const long sizes[][3] = {{2, 2, 1}, {2, 3, 3}, {3, 2, 1}, {7, 5, 3}, {12, 9, 1}};
  for (const auto& size : sizes) {
    const long width = size[0], height = size[1], dimension = size[2];
    SCOPED_TRACE(testing::Message() << width << " x " << height << " x " << dimension);
    std::vector<unsigned char> pixels(width * height * dimension);
    for (unsigned char& p : pixels) p = static_cast<unsigned char>(generator());
    PYRAMID pyramid;
    pyramid.Reset(true, false, true, false, false);
    long gridHeight = 0, gridWidth = 0;
    ASSERT_TRUE(InitPyramidFromImage(pyramid, width, height, dimension, pixels.data(), gridHeight, gridWidth));
    const MAP& map = pyramid.GetTopMap();
    const CBaseGrid grid(width, height, dimension, pixels.data());
    // The loops below index the grid up to the map's counts, so a mismatch has to end the test
    // here.
    ASSERT_EQ(grid.FaceCount(), map.FaceCount());
    ASSERT_EQ(grid.EdgeCount(), map.EdgeCount());
    for (INDEX f = 0; f < map.FaceCount(); ++f) {
      EXPECT_EQ(grid.GetFaceData(f).mColor, map.GetFaceData(f).mColor) << f;
      EXPECT_EQ(grid.GetFaceData(f).mSize, map.GetFaceData(f).mSize) << f;
      EXPECT_EQ(grid.GetFaceData(f).mInternalContrast, map.GetFaceData(f).mInternalContrast) << f;
      std::vector<INDEX> fromGrid, fromMap;
      // The triples are stored in visiting order, so equality demands the same sequence of sides,
      // not just the same set.
      ForEachSideOfFace(grid, f, [&](INDEX d, INDEX e, INDEX across) {
        fromGrid.insert(fromGrid.end(), {d, e, across});
        return true;
      });
      ForEachSideOfFace(map, f, [&](INDEX d, INDEX e, INDEX across) {
        fromMap.insert(fromMap.end(), {d, e, across});
        return true;
      });
      EXPECT_EQ(fromGrid, fromMap) << f;
    }
    for (INDEX e = 0; e < map.EdgeCount(); ++e) {
      // Compared without a tolerance: both weights must be rounded alike to the last bit.
      EXPECT_EQ(grid.GetEdgeData(e), map.GetEdgeData(e)) << e;
      INDEX a, b, c, d;
      FacesOfEdge(grid, e, a, b);
      FacesOfEdge(map, e, c, d);
      // The sides are compared in order, so a swapped pair of faces fails too.
      EXPECT_EQ(a, c) << e;
      EXPECT_EQ(b, d) << e;
    }
  }
}

TEST(BaseGridTest, AcceptsWhatTheBaseLevelAccepts) {
  // Refused are a side of 1, a dimension other than 1 or 3, and too many darts for a 32-bit index:
  // 23169 squared gives 2147302912 darts, 23170 squared 2147488272, past 2147483647.
  const struct Case {
    long width, height, dimension;
    bool accepted;
  } cases[] = {
      {2, 2, 1, true},      {2, 2, 3, true},      {1, 5, 1, false},      {5, 1, 3, false},
      {4, 4, 2, false},     {4, 4, 4, false},     {23169, 23169, 1, true}, {23170, 23170, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.dimension);
    EXPECT_EQ(CBaseGrid::Accepts(c.width, c.height, c.dimension), c.accepted);
    // The small ones are also built, to show that the base level refuses the same.
    if (c.width * c.height <= 64) {
      // Four bytes a pixel suffice for the largest dimension listed.
      const std::vector<unsigned char> pixels(c.width * c.height * 4, 0);
      PYRAMID pyramid;
      pyramid.Reset(true, false, true, false, false);
      long gridHeight = 0, gridWidth = 0;
      EXPECT_EQ(InitPyramidFromImage(pyramid, c.width, c.height, c.dimension, pixels.data(), gridHeight, gridWidth),
                c.accepted);
    }
  }
}

}  // namespace
