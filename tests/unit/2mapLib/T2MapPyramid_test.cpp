/*
 * Checks how a pyramid of maps resets, stacks levels and composes face changes across them. No
 * kernel is applied: each test writes the face records by hand on copies of the top map, then
 * compares the pyramid's composed changes with vectors worked out on paper. Reset has to come
 * first, since it sets which element kinds are tracked, and the helper passes those settings on to
 * each level it adds.
 */
#include "2mapLib/T2MapPyramid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef T2MapPyramid<CEmpty, double, CEmpty, int> PYR;
typedef PYR::MAP_TYPE MAP;
typedef std::vector<INDEX> V;

// Appends a level made from the top map whose face record is `faces`.
void AddLevelWithFaceChange(PYR& pyramid, const V& faces, INDEX faceCount) {
  MAP* level = new MAP(&pyramid.GetTopMap(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
  // One entry per face of the level below: a value from 0 up is the face's new index, and a merge
  // into face t is stored as -t - 2, so -5 links to face 3.
  level->GetContractionIndexChangeInfo()->GetIdxChangeVector(MAP::face) = faces;
  // Only the face count is adjusted; the darts remain those of the copied map, so such a level
  // serves index queries, not traversal.
  level->mFaces.resize(faceCount);
  pyramid.AddLevel(level);
}

TEST(T2MapPyramidTest, ResetLeavesOneEmptyLevel) {
  PYR pyramid;
  pyramid.Reset(true, false, true, false, false);
  ASSERT_EQ(pyramid.LevelCount(), 1);
  EXPECT_EQ(pyramid.GetMapAtLevel(0).DartCount(), 0);
  EXPECT_EQ(pyramid.GetMapAtLevel(0).GetContractionIndexChangeInfo(), nullptr);
  EXPECT_TRUE(pyramid.mTrackIndexChangeFor[MAP::face]);
  EXPECT_FALSE(pyramid.mTrackIndexChangeFor[MAP::vertex]);
  EXPECT_TRUE(pyramid.mTrackIndexChangeFor[MAP::edge]);
  EXPECT_FALSE(pyramid.mTrackIndexChangeFor[MAP::dart]);

  pyramid.GetTopMap().CreateGrid(4, 4, false);
  AddLevelWithFaceChange(pyramid, V(10, 0), 10);
  AddLevelWithFaceChange(pyramid, V(10, 0), 10);
  ASSERT_EQ(pyramid.LevelCount(), 3);
  // Every flag is the opposite of the first call's, so a setting left over from before would show.
  pyramid.Reset(false, true, false, true, true);
  EXPECT_EQ(pyramid.LevelCount(), 1);
  EXPECT_EQ(pyramid.GetTopMap().DartCount(), 0);
  EXPECT_TRUE(pyramid.mTrackIndexChangeFor[MAP::vertex]);
  EXPECT_TRUE(pyramid.mTrackIndexChangeFor[MAP::dart]);
  EXPECT_TRUE(pyramid.mKeepLinkChains);
}

TEST(T2MapPyramidTest, LevelToLevelChangeComposesAndResolvesLinksAtTheEnd) {
  PYR pyramid;
  pyramid.Reset(true, false, false, false, false);
  MAP& base = pyramid.GetTopMap();
  base.CreateGrid(3, 5, false);  // 9 faces
  ASSERT_EQ(base.FaceCount(), 9);

  V identity;
  // A level compared with itself gives the identity, even at level 0, which has no change record.
  pyramid.GetLevelToLevelIndexChange(MAP::face, 0, 0, identity);
  EXPECT_EQ(identity, (V{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // Level 1: face 7 merges into face 3, which becomes face 1; the others keep
  // their order. Level 2: face 1 of level 1 merges into face 0.
  AddLevelWithFaceChange(pyramid, V{0, 2, 3, 1, 4, 5, 6, -5, 7}, 8);
  // Base face 7 goes by link to 3, then to index 1, and here by -2 to face 0.
  AddLevelWithFaceChange(pyramid, V{0, -2, 1, 2, 3, 4, 5, 6}, 7);
  V change;
  pyramid.GetLevelToLevelIndexChange(MAP::face, 0, 2, change);
  EXPECT_EQ(change[0], 0);
  EXPECT_EQ(change[3], 0);
  EXPECT_EQ(change[7], 0);
  EXPECT_EQ(change, (V{0, 1, 2, 0, 3, 4, 5, 0, 6}));
  // Only the record of level 2 counts here, hence eight entries instead of nine.
  pyramid.GetLevelToLevelIndexChange(MAP::face, 1, 2, change);
  EXPECT_EQ(change, (V{0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(T2MapPyramidTest, KeptLinkChainsAreFollowedToTheirEndsInEveryForm) {
  // Records as a pyramid with kept link chains holds them: a merged face
  // links to the face it merged into, which may have merged too.
  PYR pyramid;
  pyramid.Reset(true, false, false, false, true);
  pyramid.GetTopMap().CreateGrid(3, 5, false);  // 9 faces
  // Level 1: 7 -> 3 -> 1, the others renumbered in order.
  AddLevelWithFaceChange(pyramid, V{0, 1, 2, -3, 3, 4, 5, -5, 6}, 7);
  // Level 2: 4 -> 5 -> 0, and 6 becomes 4.
  AddLevelWithFaceChange(pyramid, V{0, 1, 2, 3, -7, -2, 4}, 5);
  // Face 7 holds -5, face 3 holds -3 and face 1 holds 1, so both merged faces end at 1.
  const V levelOne{0, 1, 2, 1, 3, 4, 5, 1, 6};
  const V levelTwo{0, 1, 2, 3, 0, 0, 4};
  // Base face 5 is 4 on level 1, whose links -7 and -2 lead through 5 to 0.
  const V baseToTwo{0, 1, 2, 1, 3, 0, 0, 1, 4};
  V change;
  pyramid.GetLevelToLevelIndexChange(MAP::face, 0, 1, change);
  EXPECT_EQ(change, levelOne);
  pyramid.GetLevelToLevelIndexChange(MAP::face, 1, 2, change);
  EXPECT_EQ(change, levelTwo);
  pyramid.GetLevelToLevelIndexChange(MAP::face, 0, 2, change);
  EXPECT_EQ(change, baseToTwo);
  // Kept from level 1 on, and computed afresh.
  EXPECT_EQ(pyramid.BaseToLevelFaceChange(1), levelOne);
  EXPECT_EQ(pyramid.BaseToLevelFaceChange(2), baseToTwo);
  pyramid.GetBaseToLevelFaceChange(2, change);
  EXPECT_EQ(change, baseToTwo);
}

TEST(T2MapPyramidDeathTest, PreconditionsStopTheProgram) {
  PYR pyramid;
  pyramid.Reset(true, false, false, false, false);
  std::vector<INDEX> change;
  EXPECT_DEATH(pyramid.GetMapAtLevel(1), "level>=0 && level<LevelCount\\(\\)");
  // The levels are in range, so it is the untracked edge kind that fails the condition.
  EXPECT_DEATH(pyramid.GetLevelToLevelIndexChange(MAP::edge, 0, 0, change),
               "fromLevel>=0 && fromLevel<=toLevel && toLevel<LevelCount\\(\\) && mTrackIndexChangeFor\\[etype\\]");
  // A level built without a change record passes the range and tracking checks, and stops at the
  // record itself.
  pyramid.AddLevel(new MAP(&pyramid.GetTopMap(), false, nullptr, false));
  EXPECT_DEATH(pyramid.GetLevelToLevelIndexChange(MAP::face, 0, 1, change),
               "\\(\\*mapIt\\)->GetContractionIndexChangeInfo\\(\\)");
}

}  // namespace
