/*
 * Compares the numbering that a grid computes from its two point counts with a map that CreateGrid
 * builds for the same counts, and a fixed-divisor quotient with plain 64-bit division. The map is
 * the reference: counts, permutations, elements and starting darts are checked first, then the
 * walks over edges and faces, and last the lookups by cell. The range walk, the edge faces and the
 * cell checks rely on edge e owning darts 2e and 2e + 1.
 */
#include "2mapLib/T2GridNumbering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "2mapLib/T2Map.h"

namespace {

typedef T2Map<CEmpty, double, CEmpty, int> MAP;

TEST(FixedDivisorTest, QuotientsAreExactForEveryDividendBelowTwoToThe31) {
  std::mt19937 random(7);
  const std::uint32_t divisors[] = {1, 2, 3, 7, 480, 481, 1000, 65535, 65536, 65537, 1u << 20, 2147483646u,
                                    2147483647u};
  for (std::uint32_t divisor : divisors) {
    SCOPED_TRACE(divisor);
    const t2map_detail::CFixedDivisor by(divisor);
    // Around every multiple near 0 and near the top, and at random.
    for (std::int64_t base : {std::int64_t(0), std::int64_t(2147483647) - 3 * std::int64_t(divisor)}) {
      // The bounds are 64-bit because the upper base goes negative for big divisors: 2147483647
      // gives -4294967294, which is raised to 0. Divisors up to 64 are stepped one by one, larger
      // ones about seven times per divisor to keep the loop short.
      for (std::int64_t x = std::max<std::int64_t>(0, base); x < base + 3 * std::int64_t(divisor) + 3 && x <= 2147483647;
           x += (divisor > 64 ? divisor / 7 + 1 : 1)) {
        for (std::int64_t y : {x - 1, x, x + 1}) {
          // The neighbours of the end values, -1 and 2147483648, lie outside the tested range.
          if (y < 0 || y > 2147483647) continue;
          ASSERT_EQ(by.Quotient(static_cast<INDEX>(y)), static_cast<INDEX>(y / divisor)) << y;
        }
      }
    }
    for (int trial = 0; trial < 20000; ++trial) {
      const INDEX x = static_cast<INDEX>(random() & 0x7fffffffu);
      ASSERT_EQ(by.Quotient(x), static_cast<INDEX>(x / std::int64_t(divisor))) << x;
    }
  }
}

// Every dart's permutations and elements, and every element's starting
// dart, against the map that CreateGrid builds.
TEST(GridNumberingTest, AgreesWithTheGridMapElementByElement) {
  const long sizes[][2] = {{3, 3}, {3, 4}, {4, 3}, {3, 9}, {9, 3}, {4, 4}, {5, 7}, {7, 5}, {12, 31}, {33, 8}};
  for (const auto& size : sizes) {
    const long m = size[0], n = size[1];
    SCOPED_TRACE(testing::Message() << m << " x " << n << " points");
    MAP map;
    map.CreateGrid(m, n, false);
    const T2GridNumbering grid(m, n);
    // The loops below run to the map's counts and pass the same indexes to the grid, so a
    // differing count has to end the test here.
    ASSERT_EQ(grid.DartCount(), map.DartCount());
    ASSERT_EQ(grid.EdgeCount(), map.EdgeCount());
    ASSERT_EQ(grid.VertexCount(), map.VertexCount());
    ASSERT_EQ(grid.FaceCount(), map.FaceCount());
    ASSERT_EQ(grid.GetBackgroundFace(), map.GetBackgroundFace());
    for (INDEX d = 0; d < map.DartCount(); ++d) {
      SCOPED_TRACE(testing::Message() << "dart " << d);
      ASSERT_EQ(grid.Alpha(d), map.Alpha(d));
      ASSERT_EQ(grid.Sigma(d), map.Sigma(d));
      ASSERT_EQ(grid.Phi(d), map.Phi(d));
      ASSERT_EQ(grid.GetEdgeForDart(d), map.GetEdgeForDart(d));
      ASSERT_EQ(grid.GetVertexForDart(d), map.GetVertexForDart(d));
      ASSERT_EQ(grid.GetFaceForDart(d), map.GetFaceForDart(d));
    }
    for (INDEX e = 0; e < map.EdgeCount(); ++e) ASSERT_EQ(grid.GetDartForEdge(e), map.GetDartForEdge(e)) << e;
    for (INDEX v = 0; v < map.VertexCount(); ++v) ASSERT_EQ(grid.GetDartForVertex(v), map.GetDartForVertex(v)) << v;
    for (INDEX f = 0; f < map.FaceCount(); ++f) ASSERT_EQ(grid.GetDartForFace(f), map.GetDartForFace(f)) << f;

    // The stepping walk over ranges of edges gives each dart's vertex, face
    // and Sigma, whatever the range; the face walk and the faces of an edge
    // are those of the map.
    const INDEX ranges[][2] = {{0, map.EdgeCount()}, {1, 2}, {map.EdgeCount() / 3, map.EdgeCount() - 1},
                               {map.EdgeCount() / 2, map.EdgeCount()}};
    for (const auto& range : ranges) {
      INDEX expected = 2 * range[0];
      // The filter leaves out every edge with e % 5 == 3, and `expected` jumps over its two darts.
      // For edges 2 up to but not including 7 the walk gives darts 4, 5 and 8 to 13, and
      // `expected` ends at 14.
      grid.ForEachDartOfEdges(
          range[0], range[1], [](INDEX e) { return e % 5 != 3; },
          [&](INDEX d, INDEX vertex, INDEX face, INDEX sigma) {
            while ((expected >> 1) % 5 == 3) expected += 2;
            // A failed ASSERT returns from this lambda only; the walk itself goes on.
            ASSERT_EQ(d, expected);
            ++expected;
            ASSERT_EQ(vertex, map.GetVertexForDart(d)) << d;
            ASSERT_EQ(face, map.GetFaceForDart(d)) << d;
            ASSERT_EQ(sigma, map.Sigma(d)) << d;
          });
      while ((expected >> 1) % 5 == 3 && (expected >> 1) < range[1]) expected += 2;
      // Reaching the end of the range proves that no dart was missed after the last call, which
      // the checks inside the walk cannot show.
      EXPECT_EQ(expected, 2 * range[1]);
    }
    for (INDEX f = 0; f < map.FaceCount(); ++f) {
      std::vector<INDEX> walked, expectedWalk;
      INDEX d = map.GetDartForFace(f);
      do {
        expectedWalk.insert(expectedWalk.end(), {d, map.GetEdgeForDart(d), map.GetFaceForDart(map.Alpha(d))});
        d = map.Phi(d);
      } while (d != map.GetDartForFace(f));
      // Each side adds three numbers, so comparing the flat lists also checks the order of the
      // sides and the dart the walk starts from.
      EXPECT_TRUE(grid.ForEachSideOfFace(f, [&](INDEX dart, INDEX e, INDEX across) {
        walked.insert(walked.end(), {dart, e, across});
        return true;
      }));
      ASSERT_EQ(walked, expectedWalk) << "face " << f;
      // A walk stops where its side says so.
      INDEX sides = 0;
      // The first side returns true and the second false. Even a corner cell has three sides, so
      // the walk is cut short rather than finished.
      EXPECT_FALSE(grid.ForEachSideOfFace(f, [&](INDEX, INDEX, INDEX) { return ++sides < 2; }));
      EXPECT_EQ(sides, 2);
    }
    for (INDEX e = 0; e < map.EdgeCount(); ++e) {
      INDEX even, odd;
      grid.FacesOfEdge(e, even, odd);
      ASSERT_EQ(even, map.GetFaceForDart(2 * e)) << e;
      ASSERT_EQ(odd, map.GetFaceForDart(2 * e + 1)) << e;
    }

    // The sides of every cell: its top edge's east dart starts its face, its
    // left side is the vertical edge below its top-left point.
    for (INDEX i = 0; i + 1 < m; ++i) {
      for (INDEX j = 0; j + 1 < n; ++j) {
        const INDEX f = grid.FaceOfCell(i, j);
        EXPECT_EQ(map.GetFaceForDart(2 * grid.HorizontalEdge(i, j)), f);
        EXPECT_EQ(map.GetFaceForDart(2 * grid.HorizontalEdge(i + 1, j) + 1), f);
        // The column comes first here, while HorizontalEdge takes the row first. A negative result
        // means that the cell has no edge on that side.
        const INDEX left = grid.VerticalEdge(j, i);
        if (left >= 0) {
          EXPECT_EQ(map.GetFaceForDart(2 * left + 1), f);
        }
        const INDEX right = grid.VerticalEdge(j + 1, i);
        if (right >= 0) {
          EXPECT_EQ(map.GetFaceForDart(2 * right), f);
        }
        const bool sideColumn = j == 0 || j + 2 == n;
        // Only the four corner cells lack a side edge, the outer one. With 3 x 4 points these are
        // columns 0 and 2 in both rows of cells, while column 1 has both edges.
        EXPECT_EQ(right < 0 || left < 0, sideColumn && (i == 0 || i + 2 == m));
      }
    }
  }
}

}  // namespace
