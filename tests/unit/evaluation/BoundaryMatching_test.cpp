#include "evaluation/BoundaryMatching.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::CBoundaryPixels;
using evaluation::COneToOneMatch;
using evaluation::PIXEL_MARKS;
using evaluation_test::Marks;

CBoundaryPixels Listed(const std::vector<std::string>& rows) {
  CBoundaryPixels pixels;
  evaluation::ListBoundaryPixels(Marks(rows), static_cast<std::int32_t>(rows[0].size()),
                                 static_cast<std::int32_t>(rows.size()), pixels);
  return pixels;
}

// Rows of 3 and of 70 pixels (two words of bits and the empty one): the
// list in row-major order, the bits, and the marks before each word.
TEST(BoundaryMatching, ListsMarkedPixelsInRowMajorOrder) {
  const CBoundaryPixels small = Listed({"#..", ".##"});
  EXPECT_EQ(small.mPixels, (std::vector<std::int32_t>{0, 4, 5}));
  EXPECT_EQ(small.mWordsPerRow, 2);
  EXPECT_EQ(small.mRowBits, (std::vector<std::uint64_t>{1, 0, 6, 0}));
  EXPECT_EQ(small.mMarksBefore, (std::vector<std::int32_t>{0, 1, 1, 3}));

  std::string first(70, '.'), second(70, '.');
  first[63] = first[64] = first[69] = '#';
  second[0] = '#';
  const CBoundaryPixels wide = Listed({first, second});
  EXPECT_EQ(wide.mPixels, (std::vector<std::int32_t>{63, 64, 69, 70}));
  EXPECT_EQ(wide.mRowBits, (std::vector<std::uint64_t>{std::uint64_t(1) << 63, 0x21, 0, 1, 0, 0}));
  EXPECT_EQ(wide.mMarksBefore, (std::vector<std::int32_t>{0, 1, 3, 3, 4, 4}));
}

// The reach is a fraction of the diagonal: 6 by 8 pixels have a diagonal
// of exactly 10. Fractions above 1 reach no farther than 1.
TEST(BoundaryMatching, ReachIsAFractionOfTheDiagonal) {
  EXPECT_EQ(evaluation::MatchingReach(0.5, 6, 8), 5.0);
  EXPECT_EQ(evaluation::MatchingReach(0.0, 6, 8), 0.0);
  EXPECT_EQ(evaluation::MatchingReach(7.0, 6, 8), 10.0);
  EXPECT_DOUBLE_EQ(evaluation::MatchingReach(0.0075, 481, 321), 0.0075 * std::sqrt(481.0 * 481 + 321 * 321));
}

struct MatchCase {
  const char* name;
  std::vector<std::string> level, truth;
  double reach;
  std::int64_t pairs;
  double cost;  // total distance in pixels
  std::string matchedLevel;  // '#' for each level pixel (in list order) that gets a partner
};

// Worked by hand, one row unless drawn otherwise:
// - two level pixels next to one truth pixel: the nearer one is its
//   partner and the other stays unmatched (the band rule counts both);
// - level {1, 2} and truth {2, 3} at reach 1.2: pairing the coinciding
//   pixels 2 and 2 leaves level 1 and truth 3 two apart, so the maximum
//   pairs 1-2 and 2-3, distance 2;
// - three against three shifted by one: only the shifted pairing pairs
//   all, distance 3, though two pixels coincide;
// - two against two in place: pairing straight (0) beats crossing (2);
// - one level pixel between truth pixels 1 and 2 away: the nearer one;
// - level pixels 1 and 2 away from one truth pixel: the nearer one;
// - nothing within reach, or no truth pixel at all: no pairs;
// - 6 by 8 grids: (0, 0) and (3, 4) are exactly 5 apart, the reach of half
//   the diagonal, and pair; at 4.9 they do not.
TEST(BoundaryMatching, OneToOneMatchesWorkedByHand) {
  const std::vector<std::string> corner = {"#.....", "......", "......", "......",
                                           "......", "......", "......", "......"};
  const std::vector<std::string> far = {"......", "......", "......", "......",
                                        "...#..", "......", "......", "......"};
  const MatchCase cases[] = {
      {"two level pixels for one truth pixel", {".##..."}, {"..#..."}, 1.5, 1, 0, ".#"},
      {"most pairs before nearest pairs", {".##..."}, {"..##.."}, 1.2, 2, 2, "##"},
      {"shifted by one", {"###..."}, {".###.."}, 1, 3, 3, "###"},
      {"straight, not crossed", {"##"}, {"##"}, 1, 2, 0, "##"},
      {"nearer of two truth pixels", {"..#..."}, {"#..#.."}, 2, 1, 1, "#"},
      {"nearer of two level pixels", {"#..#.."}, {"....#."}, 2, 1, 1, ".#"},
      {"nothing within reach", {"#....."}, {"...#.."}, 2.9, 0, 0, "."},
      {"no truth pixel", {"#....."}, {"......"}, 3, 0, 0, "."},
      {"exactly at the reach", corner, far, evaluation::MatchingReach(0.5, 6, 8), 1, 5, "#"},
      {"just beyond the reach", corner, far, evaluation::MatchingReach(0.49, 6, 8), 0, 0, "."},
  };
  evaluation::COneToOneMatcher matcher;
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CBoundaryPixels level = Listed(c.level), truth = Listed(c.truth);
    PIXEL_MARKS matched(level.mPixels.size(), 0);
    const COneToOneMatch match = matcher.Match(level, truth, c.reach, matched);
    EXPECT_EQ(match.mPairs, c.pairs);
    EXPECT_EQ(match.mCostScale, 65536.0);
    EXPECT_EQ(double(match.mCost) / match.mCostScale, c.cost);
    EXPECT_EQ(matched, Marks({c.matchedLevel}));
  }
}

// The matched marks of several ground truths add up: one truth takes
// level pixel 2 (distance 0), the other level pixel 4, so both are marked.
TEST(BoundaryMatching, MatchedMarksCollectOverGroundTruths) {
  const CBoundaryPixels level = Listed({"..#.#."});
  PIXEL_MARKS matched(2, 0);
  evaluation::COneToOneMatcher matcher;
  EXPECT_EQ(matcher.Match(level, Listed({"..#..."}), 2, matched).mPairs, 1);
  EXPECT_EQ(matched, Marks({"#."}));
  EXPECT_EQ(matcher.Match(level, Listed({"....#."}), 2, matched).mPairs, 1);
  EXPECT_EQ(matched, Marks({"##"}));
}

// Exhaustive search over every one-to-one matching of a few pixels: the
// most pairs, and the least total of the rounded distances among those.
struct CBest {
  std::int64_t pairs = 0, cost = 0;
};

void Search(const std::vector<std::int32_t>& level, const std::vector<std::int32_t>& truth,
            std::int32_t width, double reach, std::size_t next, std::vector<bool>& taken,
            std::int64_t pairs, std::int64_t cost, CBest& best) {
  if (next == level.size()) {
    if (pairs > best.pairs || (pairs == best.pairs && cost < best.cost)) best = {pairs, cost};
    return;
  }
  Search(level, truth, width, reach, next + 1, taken, pairs, cost, best);
  for (std::size_t j = 0; j < truth.size(); ++j) {
    if (taken[j]) continue;
    const std::int64_t dx = level[next] % width - truth[j] % width;
    const std::int64_t dy = level[next] / width - truth[j] / width;
    if (double(dx * dx + dy * dy) > reach * reach) continue;
    taken[j] = true;
    Search(level, truth, width, reach, next + 1, taken, pairs + 1,
           cost + std::llround(std::sqrt(double(dx * dx + dy * dy)) * 65536.0), best);
    taken[j] = false;
  }
}

// Random sparse maps of up to about seven pixels a side against the
// exhaustive search, for reaches from 1 to 2.9 pixels.
TEST(BoundaryMatching, AgreesWithExhaustiveSearch) {
  std::mt19937 random(17);
  const double reaches[] = {1, 1.5, 2, 2.3, 2.9};
  evaluation::COneToOneMatcher matcher;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t width = 3 + std::int32_t(random() % 5), height = 1 + std::int32_t(random() % 4);
    const int density = 3 + trial % 4;
    auto draw = [&]() {
      PIXEL_MARKS marks(std::size_t(width) * height, 0);
      int count = 0;
      for (auto& m : marks)
        if (count < 7 && random() % density == 0) {
          m = 1;
          ++count;
        }
      CBoundaryPixels pixels;
      evaluation::ListBoundaryPixels(marks, width, height, pixels);
      return pixels;
    };
    const CBoundaryPixels level = draw(), truth = draw();
    const double reach = reaches[trial % 5];
    PIXEL_MARKS matched(level.mPixels.size(), 0);
    const COneToOneMatch match = matcher.Match(level, truth, reach, matched);
    CBest best;
    std::vector<bool> taken(truth.mPixels.size(), false);
    Search(level.mPixels, truth.mPixels, width, reach, 0, taken, 0, 0, best);
    EXPECT_EQ(match.mPairs, best.pairs);
    EXPECT_EQ(match.mCost, best.cost);
    std::int64_t marked = 0;
    for (unsigned char m : matched) marked += m;
    EXPECT_EQ(marked, match.mPairs);
  }
}

// An independent oracle for larger maps: successive shortest paths of a
// unit-capacity flow from a source through the level pixels and the truth
// pixels to a sink, each path found by Bellman-Ford (the residual graph has
// negative arcs). Augmenting along cheapest paths until none is left gives
// the most pairs at the least cost.
CBest MinCostMaxFlow(const std::vector<std::int32_t>& level, const std::vector<std::int32_t>& truth,
                     std::int32_t width, double reach) {
  struct Arc {
    int to;
    int capacity;
    std::int64_t cost;
  };
  std::vector<Arc> arcs;
  std::vector<std::vector<int>> out(level.size() + truth.size() + 2);
  const int source = int(level.size() + truth.size()), sink = source + 1;
  auto add = [&](int from, int to, std::int64_t cost) {
    out[from].push_back(int(arcs.size()));
    arcs.push_back({to, 1, cost});
    out[to].push_back(int(arcs.size()));
    arcs.push_back({from, 0, -cost});
  };
  for (std::size_t i = 0; i < level.size(); ++i) add(source, int(i), 0);
  for (std::size_t j = 0; j < truth.size(); ++j) add(int(level.size() + j), sink, 0);
  for (std::size_t i = 0; i < level.size(); ++i)
    for (std::size_t j = 0; j < truth.size(); ++j) {
      const std::int64_t dx = level[i] % width - truth[j] % width;
      const std::int64_t dy = level[i] / width - truth[j] / width;
      if (double(dx * dx + dy * dy) <= reach * reach)
        add(int(i), int(level.size() + j), std::llround(std::sqrt(double(dx * dx + dy * dy)) * 65536.0));
    }
  CBest best;
  const std::int64_t none = std::numeric_limits<std::int64_t>::max();
  for (;;) {
    std::vector<std::int64_t> distance(out.size(), none);
    std::vector<int> via(out.size(), -1);
    distance[source] = 0;
    for (bool relaxed = true; relaxed;) {  // rounds until nothing gets shorter
      relaxed = false;
      for (std::size_t v = 0; v < out.size(); ++v)
        if (distance[v] != none)
          for (int a : out[v])
            if (arcs[a].capacity > 0 && distance[v] + arcs[a].cost < distance[arcs[a].to]) {
              distance[arcs[a].to] = distance[v] + arcs[a].cost;
              via[arcs[a].to] = a;
              relaxed = true;
            }
    }
    if (distance[sink] == none) return best;
    for (int v = sink; v != source; v = arcs[via[v] ^ 1].to) {
      --arcs[via[v]].capacity;
      ++arcs[via[v] ^ 1].capacity;
    }
    ++best.pairs;
    best.cost += distance[sink];
  }
}

// Random marks of a few dozen pixels a side, sparse and dense, against the
// flow oracle at reaches from 1 to 4.3 pixels: here long alternating paths
// occur, and parts where either side is left over.
TEST(BoundaryMatching, AgreesWithMinCostFlowOnLargerMaps) {
  std::mt19937 random(29);
  const double reaches[] = {1, 1.5, 2.5, 4.3};
  evaluation::COneToOneMatcher matcher;
  for (int trial = 0; trial < 80; ++trial) {
    SCOPED_TRACE(trial);
    // Every fourth map wider than a word of bits, so rows are read across words.
    const bool wide = trial % 4 == 3;
    const std::int32_t width = wide ? 60 + std::int32_t(random() % 80) : 8 + std::int32_t(random() % 10);
    const std::int32_t height = wide ? 2 + std::int32_t(random() % 2) : 3 + std::int32_t(random() % 6);
    auto draw = [&](int density) {
      PIXEL_MARKS marks(std::size_t(width) * height, 0);
      for (auto& m : marks) m = (random() % density == 0) ? 1 : 0;
      CBoundaryPixels pixels;
      evaluation::ListBoundaryPixels(marks, width, height, pixels);
      return pixels;
    };
    const CBoundaryPixels level = draw(2 + trial % 5), truth = draw(2 + (trial / 5) % 5);
    const double reach = reaches[trial % 4];
    PIXEL_MARKS matched(level.mPixels.size(), 0);
    const COneToOneMatch match = matcher.Match(level, truth, reach, matched);
    const CBest best = MinCostMaxFlow(level.mPixels, truth.mPixels, width, reach);
    EXPECT_EQ(match.mPairs, best.pairs);
    EXPECT_EQ(match.mCost, best.cost);
  }
}

}  // namespace
