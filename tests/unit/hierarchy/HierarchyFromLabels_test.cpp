#include "hierarchy/HierarchyFromLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hierarchy::CHierarchy;
using hierarchy::CHierarchyFromLabels;
typedef std::vector<INDEX> INDEXES;

// A 3 by 2 run as the program numbers faces: level 1 has faces 0, 2, 3, 4
// with 1 the background (it holds no pixel), level 2 joins faces 2 and 3
// into face 1 (background 0), level 3 holds one region (face 0, background
// 1 after it):
//
//   level 1   level 2   level 3
//   0 2 2     2 1 1     0 0 0
//   3 3 4     1 1 3     0 0 0
TEST(HierarchyFromLabels, ParentsFromConsecutiveLevels) {
  CHierarchyFromLabels builder;
  std::string reason;
  ASSERT_TRUE(builder.AddLevel(INDEXES{0, 2, 2, 3, 3, 4}.data(), 3, 2, reason)) << reason;
  ASSERT_TRUE(builder.AddLevel(INDEXES{2, 1, 1, 1, 1, 3}.data(), 3, 2, reason)) << reason;
  ASSERT_TRUE(builder.AddLevel(INDEXES{0, 0, 0, 0, 0, 0}.data(), 3, 2, reason)) << reason;
  const CHierarchy tree = builder.Take();

  EXPECT_EQ(tree.mWidth, 3);
  EXPECT_EQ(tree.mHeight, 2);
  ASSERT_EQ(tree.TopLevel(), 3);
  EXPECT_EQ(tree.mPixelRegion, (INDEXES{0, 2, 2, 3, 3, 4}));
  const struct {
    INDEX mFaceCount, mBackground;
    INDEXES mParent, mSize;
  } expected[] = {{5, 1, {2, 0, 1, 1, 3}, {1, 0, 2, 2, 1}},
                  {4, 0, {1, 0, 0, 0}, {0, 4, 1, 1}},
                  {2, 1, {}, {6, 0}}};
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE("level " + std::to_string(l + 1));
    EXPECT_EQ(tree.mLevels[l].mFaceCount, expected[l].mFaceCount);
    EXPECT_EQ(tree.mLevels[l].mBackground, expected[l].mBackground);
    EXPECT_EQ(tree.mLevels[l].mParent, expected[l].mParent);
    EXPECT_EQ(tree.mLevels[l].mSize, expected[l].mSize);
    EXPECT_TRUE(tree.mLevels[l].mColour.empty());
    EXPECT_TRUE(tree.mLevels[l].mAltitude.empty());
  }
}

// Indexes that are no run's face numbers (negative, spread, or with more
// than one value missing below the largest) are numbered in order of first
// appearance, the background after them.
TEST(HierarchyFromLabels, OtherIndexesNumberedByFirstAppearance) {
  const struct {
    const char* mName;
    INDEXES mLabels;
  } cases[] = {{"negative", {-1, 7, 7, -1}},
               {"two missing below the largest", {3, 0, 0, 3}},
               {"spread far", {2000000000, 5, 5, 2000000000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    CHierarchyFromLabels builder;
    std::string reason;
    ASSERT_TRUE(builder.AddLevel(c.mLabels.data(), 2, 2, reason)) << reason;
    const CHierarchy tree = builder.Take();
    EXPECT_EQ(tree.mPixelRegion, (INDEXES{0, 1, 1, 0}));
    EXPECT_EQ(tree.mLevels[0].mFaceCount, 3);
    EXPECT_EQ(tree.mLevels[0].mBackground, 2);
    EXPECT_EQ(tree.mLevels[0].mSize, (INDEXES{2, 2, 0}));
  }
}

// A level that splits a region of the level below, or has another size, is
// refused with its reason; the levels before it are kept, and a fitting
// level can still follow.
TEST(HierarchyFromLabels, RefusesLevelsThatDoNotNest) {
  CHierarchyFromLabels builder;
  std::string reason;
  ASSERT_TRUE(builder.AddLevel(INDEXES{0, 0, 2, 3}.data(), 2, 2, reason));
  EXPECT_FALSE(builder.AddLevel(INDEXES{0, 1, 1, 1}.data(), 2, 2, reason));
  EXPECT_EQ(reason,
            "level 1 does not nest in level 2: pixels (0, 0) and (1, 0) share a region of level 1 "
            "but not of level 2");
  EXPECT_FALSE(builder.AddLevel(INDEXES{0, 0, 0, 0, 0, 0}.data(), 3, 2, reason));
  EXPECT_EQ(reason, "level 2 is 3 x 2 pixels, level 1 2 x 2");
  EXPECT_EQ(builder.LevelCount(), 1);

  ASSERT_TRUE(builder.AddLevel(INDEXES{1, 1, 1, 2}.data(), 2, 2, reason)) << reason;
  const CHierarchy tree = builder.Take();
  ASSERT_EQ(tree.TopLevel(), 2);
  EXPECT_EQ(tree.mLevels[0].mParent, (INDEXES{1, 0, 1, 2}));
  EXPECT_EQ(builder.LevelCount(), 0);
}

// A grid handed over whole is taken instead of copied: the same tree as
// from copies, run face numbers or not, and a buffer of the grid's size
// back each time, also when the next grid then fails.
TEST(HierarchyFromLabels, TakenGridsGiveTheSameTree) {
  const std::vector<INDEXES> levels = {{0, 2, 2, 3, 3, 4}, {2, 1, 1, 1, 1, 3}, {-5, -5, -5, -5, -5, 9}, {0, 0, 0, 0, 0, 0}};
  CHierarchyFromLabels copied, taken;
  std::string reason;
  for (const INDEXES& labels : levels) {
    INDEXES grid = labels;
    ASSERT_TRUE(copied.AddLevel(labels.data(), 3, 2, reason)) << reason;
    ASSERT_TRUE(taken.AddLevel(grid, 3, 2, reason)) << reason;
    EXPECT_EQ(grid.size(), labels.size());
  }
  INDEXES split = {0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(taken.AddLevel(split, 3, 2, reason));
  EXPECT_EQ(split, (INDEXES{0, 1, 0, 0, 0, 0}));
  const CHierarchy a = copied.Take(), b = taken.Take();
  EXPECT_EQ(a.mPixelRegion, b.mPixelRegion);
  ASSERT_EQ(a.TopLevel(), b.TopLevel());
  for (std::size_t l = 0; l < a.mLevels.size(); ++l) {
    SCOPED_TRACE("level " + std::to_string(l + 1));
    EXPECT_EQ(a.mLevels[l].mFaceCount, b.mLevels[l].mFaceCount);
    EXPECT_EQ(a.mLevels[l].mBackground, b.mLevels[l].mBackground);
    EXPECT_EQ(a.mLevels[l].mParent, b.mLevels[l].mParent);
    EXPECT_EQ(a.mLevels[l].mSize, b.mLevels[l].mSize);
  }
}

}  // namespace
