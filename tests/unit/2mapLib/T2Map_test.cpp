/*
 * Checks how T2Map numbers a point grid and how it copies itself, using a hand-worked table,
 * closed formulas and the structural check MapIsValid. The 3 by 3 table serves two tests: the
 * plain grid must match it directly, the inverted one through the inverse of Sigma. Formulas then
 * carry the same numbering to larger and non-square sizes. The remaining tests follow the
 * index-change record through copies and assignment, walk one face, and expect grids under three
 * points a side to be refused.
 */
#include "2mapLib/T2Map.h"

#include <gtest/gtest.h>

#include "support/MapChecker.h"

namespace {

typedef T2Map<CEmpty, double, CEmpty, int> MAP;

// The 3 by 3 point grid (2 by 2 pixels), one row per dart:
// dart, Alpha, Sigma, Phi, edge, vertex, face.
const int kGrid3x3[16][7] = {
    {0, 1, 8, 12, 0, 0, 0},   {1, 0, 12, 8, 0, 1, 1},   {2, 3, 1, 7, 1, 1, 2},    {3, 2, 7, 1, 1, 2, 1},
    {4, 5, 0, 14, 2, 0, 3},   {5, 4, 14, 0, 2, 3, 0},   {6, 7, 13, 11, 3, 3, 4},  {7, 6, 11, 13, 3, 2, 2},
    {8, 9, 4, 10, 4, 0, 1},   {9, 8, 10, 4, 4, 4, 3},   {10, 11, 15, 3, 5, 4, 1}, {11, 10, 3, 15, 5, 2, 4},
    {12, 13, 2, 5, 6, 1, 0},  {13, 12, 5, 2, 6, 3, 2},  {14, 15, 6, 9, 7, 3, 3},  {15, 14, 9, 6, 7, 4, 4},
};

TEST(CreateGridTest, ThreeByThreeGridMatchesTheWorkedTable) {
  MAP map;
  map.CreateGrid(3, 3, false);
  // ASSERT ends the test on a wrong count, before the loops below look up darts and elements that
  // would not exist. The counts satisfy V - E + F = 5 - 8 + 5 = 2.
  ASSERT_EQ(map.DartCount(), 16);
  ASSERT_EQ(map.EdgeCount(), 8);
  ASSERT_EQ(map.VertexCount(), 5);
  ASSERT_EQ(map.FaceCount(), 5);
  EXPECT_EQ(map.GetBackgroundFace(), 1);
  for (const auto& row : kGrid3x3) {
    SCOPED_TRACE(testing::Message() << "dart " << row[0]);
    EXPECT_EQ(map.Alpha(row[0]), row[1]);
    EXPECT_EQ(map.Sigma(row[0]), row[2]);
    // Phi is Sigma applied after Alpha: Alpha(0) is 1 and Sigma(1) is 12, so Phi(0) is 12. The
    // table's columns therefore cannot be edited independently.
    EXPECT_EQ(map.Phi(row[0]), row[3]);
    EXPECT_EQ(map.GetEdgeForDart(row[0]), row[4]);
    EXPECT_EQ(map.GetVertexForDart(row[0]), row[5]);
    EXPECT_EQ(map.GetFaceForDart(row[0]), row[6]);
  }
  const INDEX edgeStarts[8] = {0, 2, 4, 6, 8, 10, 12, 14};
  for (INDEX e = 0; e < 8; ++e) EXPECT_EQ(map.GetDartForEdge(e), edgeStarts[e]);
  // Each element starts at its lowest dart: vertex 3 holds darts 5, 6, 13 and 14, so it starts at
  // 5.
  const INDEX vertexStarts[5] = {0, 1, 3, 5, 9};
  for (INDEX v = 0; v < 5; ++v) EXPECT_EQ(map.GetDartForVertex(v), vertexStarts[v]);
  const INDEX faceStarts[5] = {0, 1, 2, 4, 6};
  for (INDEX f = 0; f < 5; ++f) EXPECT_EQ(map.GetDartForFace(f), faceStarts[f]);
  EXPECT_TRUE(testsupport::MapIsValid(map));
}

TEST(CreateGridTest, InvertedSigmaMakesFaceZeroTheBackground) {
  MAP map;
  map.CreateGrid(3, 3, true);
  EXPECT_EQ(map.GetBackgroundFace(), 0);
  EXPECT_EQ(map.GetFaceForDart(0), 0);
  const INDEX faceStarts[5] = {0, 1, 3, 5, 7};
  for (INDEX f = 0; f < 5; ++f) EXPECT_EQ(map.GetDartForFace(f), faceStarts[f]);
  // Darts and edges are numbered as without inversion; Sigma is the inverse.
  for (const auto& row : kGrid3x3) {
    EXPECT_EQ(map.Alpha(row[0]), row[1]);
    // The arguments are swapped to test the inverse: the table has Sigma(0) = 8, so here Sigma(8)
    // must be 0.
    EXPECT_EQ(map.Sigma(row[2]), row[0]);
    EXPECT_EQ(map.GetEdgeForDart(row[0]), row[4]);
  }
  // Pixel (i, j) is face 2i + j + 1, starting at the west dart of its top edge.
  for (INDEX i = 0; i < 2; ++i) {
    for (INDEX j = 0; j < 2; ++j) {
      EXPECT_EQ(map.GetFaceForDart(2 * (2 * i + j) + 1), 2 * i + j + 1);
    }
  }
  EXPECT_TRUE(testsupport::MapIsValid(map));
}

TEST(CreateGridTest, CountsAndPixelFacesForManySizes) {
  const int sizes[][2] = {{3, 3}, {3, 4}, {4, 3}, {3, 9}, {9, 3}, {4, 4}, {5, 7}, {8, 5}, {12, 13}};
  for (const auto& size : sizes) {
    const long m = size[0], n = size[1];
    SCOPED_TRACE(testing::Message() << m << " by " << n);
    MAP map;
    map.CreateGrid(m, n, false);
    EXPECT_EQ(map.DartCount(), 4 * m * n - 2 * m - 2 * n - 8);
    // A full grid has 2mn - m - n edges and mn points. Both counts are 4 lower here because the
    // corner points are absent and the two edges meeting at each become one; 3 by 3 gives 12 - 4 =
    // 8 edges.
    EXPECT_EQ(map.EdgeCount(), 2 * m * n - m - n - 4);
    EXPECT_EQ(map.VertexCount(), m * n - 4);
    EXPECT_EQ(map.FaceCount(), (m - 1) * (n - 1) + 1);
    EXPECT_TRUE(testsupport::MapIsValid(map));
    // Pixel (i, j) lies at the east dart of its top edge; corners have three
    // darts, other pixels four, the background 2(m+n) - 8.
    for (long i = 0; i + 1 < m; ++i) {
      for (long j = 0; j + 1 < n; ++j) {
        const INDEX f = map.GetFaceForDart(static_cast<INDEX>(2 * ((n - 1) * i + j)));
        // Dart 1 lies on the background, which takes number 1 and shifts every pixel but the
        // first. For 5 by 7, pixel (1, 2) has dart 16 and face 9.
        EXPECT_EQ(f, (i == 0 && j == 0) ? 0 : i * (n - 1) + j + 1);
        EXPECT_EQ(map.GetDartForFace(f), 2 * ((n - 1) * i + j));
        const bool corner = (i == 0 || i == m - 2) && (j == 0 || j == n - 2);
        EXPECT_EQ(testsupport::FaceDegree(map, f), corner ? 3 : 4);
      }
    }
    EXPECT_EQ(testsupport::FaceDegree(map, 1), 2 * (m + n) - 8);
    MAP inverted;
    inverted.CreateGrid(m, n, true);
    EXPECT_TRUE(testsupport::MapIsValid(inverted));
  }
}

TEST(CreateGridTest, ThreeByFourGrid) {
  MAP map;
  map.CreateGrid(3, 4, false);
  EXPECT_EQ(map.DartCount(), 26);
  EXPECT_EQ(map.EdgeCount(), 13);
  EXPECT_EQ(map.VertexCount(), 8);
  EXPECT_EQ(map.FaceCount(), 7);
  EXPECT_EQ(map.GetFaceForDart(2 * (3 * 1 + 2)), 6);  // pixel (1, 2)
}

TEST(T2MapTest, CopyConstructionAndAssignmentHandleTheRecord) {
  MAP grid;
  grid.CreateGrid(4, 5, false);
  const bool edgesAndFaces[4] = {false, true, false, true};
  MAP tracked(&grid, true, edgesAndFaces, false);
  ASSERT_NE(tracked.GetContractionIndexChangeInfo(), nullptr);
  const auto& record = *tracked.GetContractionIndexChangeInfo();
  EXPECT_TRUE(record.GetIdxChangeVector(MAP::dart).empty());
  EXPECT_TRUE(record.GetIdxChangeVector(MAP::vertex).empty());
  ASSERT_EQ(record.GetIdxChangeVector(MAP::edge).size(), static_cast<std::size_t>(grid.EdgeCount()));
  ASSERT_EQ(record.GetIdxChangeVector(MAP::face).size(), static_cast<std::size_t>(grid.FaceCount()));
  // Nothing has been contracted yet, so each edge still maps to itself.
  for (INDEX e = 0; e < grid.EdgeCount(); ++e) EXPECT_EQ(record.GetIdxChangeVector(MAP::edge)[e], e);

  // A copy without a record, of a source that has one.
  MAP untracked(&tracked, false, nullptr, false);
  EXPECT_EQ(untracked.GetContractionIndexChangeInfo(), nullptr);
  EXPECT_EQ(untracked.mSigma, grid.mSigma);
  EXPECT_EQ(untracked.GetBackgroundFace(), grid.GetBackgroundFace());

  // Assignment drops the target's record and keeps its mKeepLinkChains.
  MAP target(&grid, true, nullptr, true);
  target = grid;
  // The target was constructed with true as its record argument, like tracked above, so a null
  // record here results from the assignment.
  EXPECT_EQ(target.GetContractionIndexChangeInfo(), nullptr);
  EXPECT_TRUE(target.mKeepLinkChains);
  EXPECT_TRUE(testsupport::MapIsValid(target));
}

TEST(T2MapTest, FaceWalkReturnsToItsStart) {
  MAP map;
  map.CreateGrid(3, 3, false);
  EXPECT_EQ(map.Phi(0), 12);
  EXPECT_EQ(map.Phi(12), 5);
  EXPECT_EQ(map.Phi(5), 0);
}

TEST(CreateGridDeathTest, RejectsTooSmallGrids) {
  MAP map;
  // The pattern is matched against the dying process's error output, so rewording the condition
  // there fails this test too.
  EXPECT_DEATH(map.CreateGrid(2, 5, false), "m>=3 && n>=3");
  EXPECT_DEATH(map.CreateGrid(5, 2, false), "m>=3 && n>=3");
}

}  // namespace
