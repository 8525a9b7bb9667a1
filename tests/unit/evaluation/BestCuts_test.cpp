#include "evaluation/BestCuts.h"

#include "hierarchy/HierarchyFromLabels.h"
#include "support/RandomHierarchy.h"
#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using evaluation::CCutCurve;
using evaluation::CLabelling;
using evaluation_test::Drawn;

hierarchy::CHierarchy TreeOf(const std::vector<std::vector<std::string>>& levels) {
  hierarchy::CHierarchyFromLabels builder;
  std::string reason;
  for (const std::vector<std::string>& rows : levels) {
    const CLabelling grid = Drawn(rows);
    EXPECT_TRUE(builder.AddLevel(grid.mLabels.data(), grid.mWidth, grid.mHeight, reason)) << reason;
  }
  return builder.Take();
}

// ---------------------------------------------------------------- the oracle

/// A region of the tree as the set of its pixels.
typedef std::vector<std::int32_t> PIXELS;

/// Every region of every level as its pixels, and its parts below.
struct COracleTree {
  std::vector<std::vector<PIXELS>> mPixels;               // [level - 1][face]
  std::vector<std::vector<std::vector<INDEX>>> mParts;    // [level - 1][face]: faces of the level below
};

COracleTree OracleTree(const hierarchy::CHierarchy& tree) {
  COracleTree oracle;
  std::vector<INDEX> face = tree.mPixelRegion;
  for (INDEX l = 1; l <= tree.TopLevel(); ++l) {
    const hierarchy::CLevel& level = tree.mLevels[l - 1];
    if (l > 1)
      for (INDEX& f : face) f = tree.mLevels[l - 2].mParent[f];
    oracle.mPixels.emplace_back(level.mFaceCount);
    oracle.mParts.emplace_back(level.mFaceCount);
    for (std::size_t p = 0; p < face.size(); ++p) oracle.mPixels.back()[face[p]].push_back(std::int32_t(p));
    if (l > 1) {
      const hierarchy::CLevel& below = tree.mLevels[l - 2];
      for (INDEX g = 0; g < below.mFaceCount; ++g)
        if (below.mSize[g] > 0) oracle.mParts.back()[below.mParent[g]].push_back(g);
    }
  }
  return oracle;
}

/// s(R) counted from the pixels: the best overlap with each truth's regions.
std::int64_t OracleScore(const PIXELS& region, const std::vector<CLabelling>& truths) {
  std::vector<double> overlaps;
  for (const CLabelling& truth : truths) {
    std::map<INDEX, std::int64_t> inside, sizes;
    for (std::int32_t p : region) ++inside[truth.mLabels[p]];
    for (INDEX label : truth.mLabels) ++sizes[label];
    double best = 0.0;
    for (const auto& cell : inside) {
      const std::int64_t n = cell.second, a = std::int64_t(region.size()), b = sizes[cell.first];
      best = std::max(best, double(n) / double(a + b - n));
    }
    overlaps.push_back(best);
  }
  return evaluation::RegionScore(std::int64_t(region.size()), overlaps.data(), overlaps.size(),
                                 evaluation::CutUnitsPerPixel(truths[0].PixelCount()));
}

/// Every cut of the subtree of a face: the face itself, or a cut of each of
/// its parts side by side. A cut as the sorted pixel sets of its regions.
std::vector<std::vector<PIXELS>> CutsOf(const COracleTree& oracle, INDEX level, INDEX face) {
  std::vector<std::vector<PIXELS>> cuts = {{oracle.mPixels[level - 1][face]}};
  const std::vector<INDEX>& parts = oracle.mParts[level - 1][face];
  if (level == 1) return cuts;
  std::vector<std::vector<PIXELS>> product = {{}};
  for (INDEX part : parts) {
    std::vector<std::vector<PIXELS>> next;
    for (const std::vector<PIXELS>& left : product)
      for (const std::vector<PIXELS>& right : CutsOf(oracle, level - 1, part)) {
        std::vector<PIXELS> both = left;
        both.insert(both.end(), right.begin(), right.end());
        next.push_back(both);
      }
    product.swap(next);
  }
  for (std::vector<PIXELS>& cut : product) {
    std::sort(cut.begin(), cut.end());
    cuts.push_back(cut);
  }
  return cuts;
}

/// Every cut of the whole tree (its roots side by side), without repeats.
std::set<std::vector<PIXELS>> AllCuts(const hierarchy::CHierarchy& tree) {
  const COracleTree oracle = OracleTree(tree);
  const INDEX top = tree.TopLevel();
  std::vector<std::vector<PIXELS>> product = {{}};
  for (INDEX f = 0; f < tree.mLevels[top - 1].mFaceCount; ++f) {
    if (tree.mLevels[top - 1].mSize[f] == 0) continue;
    std::vector<std::vector<PIXELS>> next;
    for (const std::vector<PIXELS>& left : product)
      for (const std::vector<PIXELS>& right : CutsOf(oracle, top, f)) {
        std::vector<PIXELS> both = left;
        both.insert(both.end(), right.begin(), right.end());
        next.push_back(both);
      }
    product.swap(next);
  }
  std::set<std::vector<PIXELS>> cuts;
  for (std::vector<PIXELS>& cut : product) {
    std::sort(cut.begin(), cut.end());
    cuts.insert(cut);
  }
  return cuts;
}

std::int64_t CutScore(const std::vector<PIXELS>& cut, const std::vector<CLabelling>& truths) {
  std::int64_t score = 0;
  for (const PIXELS& region : cut) score += OracleScore(region, truths);
  return score;
}

/// The regions of a label image as sorted pixel sets.
std::vector<PIXELS> RegionsOf(const std::vector<INDEX>& labels) {
  std::map<INDEX, PIXELS> regions;
  for (std::size_t p = 0; p < labels.size(); ++p) regions[labels[p]].push_back(std::int32_t(p));
  std::vector<PIXELS> cut;
  for (auto& region : regions) cut.push_back(region.second);
  std::sort(cut.begin(), cut.end());
  return cut;
}

// ---------------------------------------------------------------- tests

// Six pixels in a row against the truth xxxyyy (worked out by hand, and in
// docs/evaluation.md): the cut {0123}{4}{5} beats level 2's three regions,
// and 4 and 5 regions are no level's.
//
//   level 4  aaaaaa
//   level 3  aaaabb
//   level 2  aabbcc
//   level 1  abcdef
TEST(BestCuts, WorkedExample) {
  const hierarchy::CHierarchy tree = TreeOf({{"abcdef"}, {"aabbcc"}, {"aaaabb"}, {"aaaaaa"}});
  const std::vector<CLabelling> truths = {Drawn({"xxxyyy"})};
  const CCutCurve curve = evaluation::FindBestCuts(tree, truths, 1000);
  ASSERT_EQ(curve.RegionCounts(), 6);
  const double best[] = {1.0 / 2, 13.0 / 18, 11.0 / 18, 5.0 / 9, 4.0 / 9, 1.0 / 3};
  const std::int32_t level[] = {4, 3, 2, 0, 0, 1};
  const double levelScore[] = {1.0 / 2, 13.0 / 18, 19.0 / 36, -1, -1, 1.0 / 3};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("k " + std::to_string(k));
    EXPECT_NEAR(curve.Score(curve.mBestCut[k - 1]), best[k - 1], 1e-6);
    EXPECT_EQ(curve.mLevel[k - 1], level[k - 1]);
    if (level[k - 1] == 0)
      EXPECT_EQ(curve.mLevelScore[k - 1], -1);
    else
      EXPECT_NEAR(curve.Score(curve.mLevelScore[k - 1]), levelScore[k - 1], 1e-6);
  }
  std::vector<INDEX> labels;
  std::int64_t score = 0;
  ASSERT_TRUE(evaluation::FindBestCut(tree, truths, 3, labels, score));
  EXPECT_EQ(labels, (std::vector<INDEX>{0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(score, curve.mBestCut[2]);

  // Capped: the first counts only, the same numbers.
  const CCutCurve capped = evaluation::FindBestCuts(tree, truths, 2);
  EXPECT_EQ(capped.mBestCut, std::vector<std::int64_t>(curve.mBestCut.begin(), curve.mBestCut.begin() + 2));
}

// A top level of several regions: no cut has fewer, and none is asked for.
TEST(BestCuts, SeveralRootsHaveNoCutWithFewerRegions) {
  const hierarchy::CHierarchy tree = TreeOf({{"abcd"}, {"aacd"}, {"aacc"}});
  const std::vector<CLabelling> truths = {Drawn({"xxyy"}), Drawn({"xyyy"})};
  const CCutCurve curve = evaluation::FindBestCuts(tree, truths, 10);
  ASSERT_EQ(curve.RegionCounts(), 4);
  EXPECT_EQ(curve.mBestCut[0], -1);
  EXPECT_GT(curve.mBestCut[1], 0);
  std::vector<INDEX> labels;
  std::int64_t score = 0;
  EXPECT_FALSE(evaluation::FindBestCut(tree, truths, 1, labels, score));
  EXPECT_FALSE(evaluation::FindBestCut(tree, truths, 5, labels, score));
  ASSERT_TRUE(evaluation::FindBestCut(tree, truths, 2, labels, score));
  EXPECT_EQ(labels, (std::vector<INDEX>{0, 0, 1, 1}));
}

// Random hierarchies of a few pixels against one to three random truths:
// for every k, the best score equals the best over every cut with k
// regions enumerated one by one; a level is never better than the best cut
// of its count and scores as its cut does; the cut traced back has k
// regions, is a cut of the tree and has that score.
TEST(BestCuts, AgreesWithEveryCutEnumerated) {
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(4400 + trial);
    const INDEX width = 2 + trial % 3, height = 2 + (trial / 3) % 3;
    const hierarchy::CHierarchy tree = testsupport::RandomHierarchy(random, width, height, 1, 1 + trial % 5);
    std::vector<CLabelling> truths;
    for (int t = 0; t <= trial % 3; ++t) truths.push_back(evaluation_test::Random(random, width, height, 1 + t * 2));

    const std::set<std::vector<PIXELS>> cuts = AllCuts(tree);
    std::map<std::size_t, std::int64_t> best;
    for (const std::vector<PIXELS>& cut : cuts) {
      const std::int64_t score = CutScore(cut, truths);
      auto known = best.find(cut.size());
      if (known == best.end() || score > known->second) best[cut.size()] = score;
    }
    const CCutCurve curve = evaluation::FindBestCuts(tree, truths, INT32_MAX);
    ASSERT_EQ(std::size_t(curve.RegionCounts()), best.rbegin()->first);
    for (std::int32_t k = 1; k <= curve.RegionCounts(); ++k) {
      SCOPED_TRACE("k " + std::to_string(k));
      const auto known = best.find(std::size_t(k));
      EXPECT_EQ(curve.mBestCut[k - 1], known == best.end() ? -1 : known->second);
      if (curve.mLevel[k - 1] > 0) {
        EXPECT_LE(curve.mLevelScore[k - 1], curve.mBestCut[k - 1]);
      }

      std::vector<INDEX> labels;
      std::int64_t score = 0;
      ASSERT_EQ(evaluation::FindBestCut(tree, truths, k, labels, score), known != best.end());
      if (known == best.end()) continue;
      const std::vector<PIXELS> traced = RegionsOf(labels);
      EXPECT_EQ(traced.size(), std::size_t(k));
      EXPECT_EQ(cuts.count(traced), 1u);
      EXPECT_EQ(score, known->second);
      EXPECT_EQ(CutScore(traced, truths), score);
      EXPECT_EQ(labels[0], 0);  // numbered in row-major order
    }
    // Every level's score is that of its own cut, wherever its count is listed.
    const COracleTree oracle = OracleTree(tree);
    for (INDEX l = 1; l <= tree.TopLevel(); ++l) {
      std::vector<PIXELS> cut;
      for (const PIXELS& region : oracle.mPixels[l - 1])
        if (!region.empty()) cut.push_back(region);
      const std::int32_t k = std::int32_t(cut.size());
      if (curve.mLevel[k - 1] == l) {
        EXPECT_EQ(curve.mLevelScore[k - 1], CutScore(cut, truths));
      }
      EXPECT_LE(curve.mLevel[k - 1], l);
      EXPECT_GT(curve.mLevel[k - 1], 0);
    }
  }
}

// The entries held stay within level 1's regions plus twice the counts
// asked for, however large the cap.
TEST(BestCuts, EntriesHeldStayWithinTheBound) {
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(7700 + trial);
    const hierarchy::CHierarchy tree = testsupport::RandomHierarchy(random, 60, 50, 1, 12);
    const std::vector<CLabelling> truths = {evaluation_test::Random(random, 60, 50, 12)};
    for (std::int32_t cap : {1, 50, INT32_MAX}) {
      const CCutCurve curve = evaluation::FindBestCuts(tree, truths, cap);
      std::int64_t leaves = 0;
      for (INDEX size : tree.mLevels[0].mSize) leaves += size > 0 ? 1 : 0;
      EXPECT_EQ(curve.RegionCounts(), std::min<std::int64_t>(cap, leaves));
      EXPECT_LE(curve.mPeakEntries, leaves + 2 * std::int64_t(curve.RegionCounts()));
    }
  }
}

}  // namespace
