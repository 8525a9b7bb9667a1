#include "evaluation/RegionMeasures.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::CContingencyTable;
using evaluation::CLabelling;
using evaluation_test::Drawn;

struct CMeasures {
  double rand, vi, covering;
};

CMeasures Measure(const CLabelling& machine, const CLabelling& truth) {
  CContingencyTable table;
  evaluation::BuildContingencyTable(machine, truth, table);
  return {evaluation::RandIndex(table), evaluation::VariationOfInformation(table),
          evaluation::SegmentationCovering(table)};
}

struct HandCase {
  const char* name;
  std::vector<std::string> machine, truth;
  double rand, vi, covering;
};

// Worked by hand (N pixels, pairs C(N,2)):
// - equal segmentations agree on every pair, share all information and
//   cover each other exactly;
// - one region against single pixels (N = 4): every one of the 6 pairs is
//   joined in one and split in the other, so RI = 0; VI = H(single pixels)
//   = ln 4; each truth pixel's best overlap is 1/4 (one pixel of the union
//   of four), so covering = 1/4; the converse, covering the one region by
//   single pixels, is 4/4 * 1/4 = 1/4 too;
// - rows against columns: 2 of the 6 pairs agree (the diagonals), so
//   RI = 1/3; the two are independent, VI = ln 2 + ln 2; each column meets
//   each row in 1 of 3 pixels, covering = 1/3;
// - "aa/ab" against rows "xx/yy": agreeing pairs are (0,1), (0,3), (1,3),
//   so RI = 1/2; H(S) = ln 4 - 3/4 ln 3, H(G) = ln 2, H(S,G) = 3/2 ln 2,
//   VI = 2 H(S,G) - H(S) - H(G) = 3/4 ln 3; covering of the rows: row x
//   (2 pixels) overlaps a by 2/3, row y by b 1/2 (better than a's 1/4), so
//   (2 * 2/3 + 2 * 1/2) / 4 = 7/12; the other way round, a (3 pixels) is
//   best covered by x with 2/3, b by y with 1/2: (3 * 2/3 + 1/2) / 4 = 5/8.
TEST(RegionMeasures, HandWorkedCases) {
  const HandCase cases[] = {
      {"equal", {"aab", "acb"}, {"xxy", "xzy"}, 1.0, 0.0, 1.0},
      {"one region against single pixels", {"aa", "aa"}, {"wx", "yz"}, 0.0, std::log(4.0), 0.25},
      {"single pixels against one region", {"wx", "yz"}, {"aa", "aa"}, 0.0, std::log(4.0), 0.25},
      {"one region against single pixels in a row", {"aaa"}, {"xyz"}, 0.0, std::log(3.0), 1.0 / 3},
      {"rows against columns", {"aa", "bb"}, {"xy", "xy"}, 1.0 / 3, 2 * std::log(2.0), 1.0 / 3},
      {"two by two", {"aa", "ab"}, {"xx", "yy"}, 0.5, 0.75 * std::log(3.0), 7.0 / 12},
      {"two by two swapped", {"xx", "yy"}, {"aa", "ab"}, 0.5, 0.75 * std::log(3.0), 5.0 / 8},
      {"single pixel", {"a"}, {"x"}, 1.0, 0.0, 1.0},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CMeasures m = Measure(Drawn(c.machine), Drawn(c.truth));
    EXPECT_NEAR(m.rand, c.rand, 1e-12);
    EXPECT_NEAR(m.vi, c.vi, 1e-12);
    EXPECT_NEAR(m.covering, c.covering, 1e-12);
  }
}

// Equal segmentations give exactly the ideal values, not merely close ones,
// so that "best level" comparisons see them as such.
TEST(RegionMeasures, EqualSegmentationsAreExact) {
  std::mt19937 random(3);
  const CLabelling s = evaluation_test::Random(random, 23, 17, 9);
  const CMeasures m = Measure(s, s);
  EXPECT_EQ(m.rand, 1.0);
  EXPECT_EQ(m.vi, 0.0);
  EXPECT_EQ(m.covering, 1.0);
}

// Independent oracles on random patches: the Rand index by looking at every
// pair, VI from entropies, covering by comparing every pair of regions
// pixel by pixel. RI and VI must not change when the two sides swap.
TEST(RegionMeasures, AgreeWithDirectDefinitionsAndSymmetry) {
  std::mt19937 random(29);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const int width = 1 + trial % 7, height = 1 + (trial * 3) % 8;
    const CLabelling s = evaluation_test::Random(random, width, height, 1 + trial % 5);
    const CLabelling g = evaluation_test::Random(random, width, height, 1 + trial % 3);
    const int n = s.PixelCount();

    double agree = 0, pairs = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        pairs += 1;
        agree += ((s.mLabels[p] == s.mLabels[q]) == (g.mLabels[p] == g.mLabels[q])) ? 1 : 0;
      }
    const double rand = pairs == 0 ? 1.0 : agree / pairs;

    std::vector<double> ps(s.mRegionCount), pg(g.mRegionCount),
        pj(std::size_t(s.mRegionCount) * g.mRegionCount);
    for (int p = 0; p < n; ++p) {
      ps[s.mLabels[p]] += 1.0 / n;
      pg[g.mLabels[p]] += 1.0 / n;
      pj[std::size_t(s.mLabels[p]) * g.mRegionCount + g.mLabels[p]] += 1.0 / n;
    }
    auto entropy = [](const std::vector<double>& p) {
      double h = 0;
      for (double v : p)
        if (v > 0) h -= v * std::log(v);
      return h;
    };
    const double vi = 2 * entropy(pj) - entropy(ps) - entropy(pg);

    double covering = 0;
    for (INDEX j = 0; j < g.mRegionCount; ++j) {
      double best = 0, size = 0;
      for (INDEX i = 0; i < s.mRegionCount; ++i) {
        double both = 0, either = 0;
        for (int p = 0; p < n; ++p) {
          const bool inS = s.mLabels[p] == i, inG = g.mLabels[p] == j;
          both += (inS && inG) ? 1 : 0;
          either += (inS || inG) ? 1 : 0;
        }
        best = std::max(best, both / either);
      }
      for (int p = 0; p < n; ++p) size += g.mLabels[p] == j ? 1 : 0;
      covering += size * best / n;
    }

    const CMeasures forward = Measure(s, g), backward = Measure(g, s);
    EXPECT_NEAR(forward.rand, rand, 1e-12);
    EXPECT_NEAR(forward.vi, vi, 1e-9);
    EXPECT_NEAR(forward.covering, covering, 1e-12);
    EXPECT_NEAR(backward.rand, forward.rand, 1e-12);
    EXPECT_NEAR(backward.vi, forward.vi, 1e-12);
    EXPECT_GE(forward.vi, 0.0);
  }
}

}  // namespace
