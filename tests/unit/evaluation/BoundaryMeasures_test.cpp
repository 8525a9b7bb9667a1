#include "evaluation/BoundaryMeasures.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::CBoundaryMaps;
using evaluation::CBoundaryMatch;
using evaluation::PIXEL_MARKS;
using evaluation_test::Drawn;
using evaluation_test::Marks;

// A pixel is a boundary pixel when its right or lower neighbour differs;
// the lower-right pixel of a region can thus be a boundary pixel only
// through a neighbour outside it.
//   aab      .#.
//   aab  ->  ###
//   ccc      ...
TEST(BoundaryMeasures, BoundaryPixelsLookRightAndDown) {
  PIXEL_MARKS boundary;
  evaluation::MarkBoundaries(Drawn({"aab", "aab", "ccc"}), boundary);
  EXPECT_EQ(boundary, Marks({".#.", "###", "..."}));
  evaluation::MarkBoundaries(Drawn({"ab", "cd"}), boundary);
  EXPECT_EQ(boundary, Marks({"##", "#."}));
  evaluation::MarkBoundaries(Drawn({"aaaa"}), boundary);
  EXPECT_EQ(boundary, Marks({"...."}));
}

// Euclidean distance between pixel centres: 1 reaches the 4-neighbours,
// 1.5 the diagonal ones too, 2 the pixels two steps straight away, 2.5
// those a knight's move away (squared distance 5).
TEST(BoundaryMeasures, ToleranceBandOfOnePixel) {
  const PIXEL_MARKS feature = Marks({".....", ".....", "..#..", ".....", "....."});
  struct Case {
    double tolerance;
    std::vector<std::string> band;
  };
  const Case cases[] = {
      {0, {".....", ".....", "..#..", ".....", "....."}},
      {1, {".....", "..#..", ".###.", "..#..", "....."}},
      {1.5, {".....", ".###.", ".###.", ".###.", "....."}},
      {2, {"..#..", ".###.", "#####", ".###.", "..#.."}},
      {2.5, {".###.", "#####", "#####", "#####", ".###."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    PIXEL_MARKS near;
    evaluation::MarkWithinTolerance(feature, 5, 5, c.tolerance, near);
    EXPECT_EQ(near, Marks(c.band));
  }
  PIXEL_MARKS near;
  evaluation::MarkWithinTolerance(Marks({"...", "..."}), 3, 2, 100.0, near);
  EXPECT_EQ(near, Marks({"...", "..."})) << "no feature, nothing near one";
}

// The linear-time band against the nearest feature found by trying them
// all, on sparse and dense random marks of many shapes (single rows and
// columns included) and tolerances.
TEST(BoundaryMeasures, ToleranceBandMatchesBruteForce) {
  std::mt19937 random(11);
  const double tolerances[] = {0, 1, 1.5, 2, 3, 4.25, 40};
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const int width = 1 + int(random() % 19), height = 1 + int(random() % 13);
    const int density = 1 + trial % 12;  // about one in `density` pixels marked
    PIXEL_MARKS features(std::size_t(width) * height);
    for (auto& f : features) f = (random() % density == 0) ? 1 : 0;
    for (double tolerance : tolerances) {
      SCOPED_TRACE(tolerance);
      PIXEL_MARKS near;
      evaluation::MarkWithinTolerance(features, width, height, tolerance, near);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::int64_t best = std::numeric_limits<std::int64_t>::max();
          for (int v = 0; v < height; ++v)
            for (int u = 0; u < width; ++u)
              if (features[std::size_t(v) * width + u])
                best = std::min<std::int64_t>(best, (x - u) * (x - u) + (y - v) * (y - v));
          const bool expected = best != std::numeric_limits<std::int64_t>::max() &&
                                double(best) <= tolerance * tolerance;
          ASSERT_EQ(near[std::size_t(y) * width + x] != 0, expected) << "pixel " << x << "," << y;
        }
    }
  }
}

CBoundaryMatch Match(const std::vector<std::string>& machine, const std::vector<std::string>& truth,
                     double tolerance) {
  CBoundaryMaps m, t;
  evaluation::MakeBoundaryMaps(Drawn(machine), tolerance, m);
  evaluation::MakeBoundaryMaps(Drawn(truth), tolerance, t);
  return evaluation::MatchBoundaries(m, t);
}

struct MatchCase {
  const char* name;
  std::vector<std::string> machine, truth;
  double tolerance;
  double precision, recall, f;
};

// Worked by hand from the boundary pixels (B) of each side:
// - equal segmentations match completely at tolerance 0;
// - one region has no boundary: precision 1 (nothing wrong), recall 0
//   against single pixels (B = 3 of the 4 pixels), F 0; the other way
//   round precision 0, recall 1;
// - two one-region segmentations: nothing to find and nothing wrong;
// - a vertical boundary at column 2 against one at column 4 (one row):
//   2 apart, so unmatched at tolerance 1 and matched at 2;
// - machine boundaries at columns 2 and 6, truth at 2 only: precision 1/2,
//   recall 1, F = 2 * 1/2 / (3/2) = 2/3;
// - rows against columns (2 by 2): machine B = the top row, truth B = the
//   left column; at tolerance 0 only the top-left pixel is in both:
//   P = R = 1/2; at tolerance 1 all match.
TEST(BoundaryMeasures, PrecisionRecallAndF) {
  const MatchCase cases[] = {
      {"equal", {"aab", "ccb"}, {"xxy", "zzy"}, 0, 1, 1, 1},
      {"one region against single pixels", {"aa", "aa"}, {"wx", "yz"}, 2, 1, 0, 0},
      {"single pixels against one region", {"wx", "yz"}, {"aa", "aa"}, 2, 0, 1, 0},
      {"both one region", {"aa", "aa"}, {"xx", "xx"}, 2, 1, 1, 1},
      {"two apart, tolerance 1", {"aaabbbbb"}, {"aaaaabbb"}, 1, 0, 0, 0},
      {"two apart, tolerance 2", {"aaabbbbb"}, {"aaaaabbb"}, 2, 1, 1, 1},
      {"extra machine boundary", {"aaabbbbc"}, {"aaabbbbb"}, 0, 0.5, 1, 2.0 / 3},
      {"rows against columns, tolerance 0", {"aa", "bb"}, {"xy", "xy"}, 0, 0.5, 0.5, 0.5},
      {"rows against columns, tolerance 1", {"aa", "bb"}, {"xy", "xy"}, 1, 1, 1, 1},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CBoundaryMatch match = Match(c.machine, c.truth, c.tolerance);
    EXPECT_DOUBLE_EQ(match.Precision(), c.precision);
    EXPECT_DOUBLE_EQ(match.Recall(), c.recall);
    EXPECT_DOUBLE_EQ(evaluation::FMeasure(match.Precision(), match.Recall()), c.f);
  }
}

// Swapping the sides swaps precision and recall and keeps F.
TEST(BoundaryMeasures, SwappingSidesSwapsPrecisionAndRecall) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    const auto s = evaluation_test::Random(random, 12, 9, 4);
    const auto g = evaluation_test::Random(random, 12, 9, 3);
    CBoundaryMaps ms, mg;
    evaluation::MakeBoundaryMaps(s, 1.5, ms);
    evaluation::MakeBoundaryMaps(g, 1.5, mg);
    const CBoundaryMatch forward = evaluation::MatchBoundaries(ms, mg);
    const CBoundaryMatch backward = evaluation::MatchBoundaries(mg, ms);
    EXPECT_EQ(forward.Precision(), backward.Recall());
    EXPECT_EQ(forward.Recall(), backward.Precision());
    EXPECT_DOUBLE_EQ(evaluation::FMeasure(forward.Precision(), forward.Recall()),
                     evaluation::FMeasure(backward.Precision(), backward.Recall()));
  }
}

}  // namespace
