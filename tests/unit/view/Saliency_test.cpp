#include "view/Saliency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LetterRegions.h"

namespace {


const auto Regions = testsupport::LetterRegions;

// Two levels above the base of a 3 by 3 image:
//   level 1  a a b      level 2  p p p
//            a a b               p p p
//            c c b               q q p
// a|b: apart at level 1 only, 1/2. c|b and a over c: never merged, 1.
// Crossings take the largest of their four boundary elements.
TEST(SaliencyTest, TheHandWorkedMapOfTwoLevels) {
  view::CSaliencyCounter counter(3, 3);
  counter.AddLevel(Regions({"aab", "aab", "ccb"}));
  counter.AddLevel(Regions({"ppp", "ppp", "qqp"}));
  EXPECT_EQ(counter.LevelCount(), 2);
  const std::vector<float> grid = {
      0, 0, 0, .5f, 0,
      0, 0, 0, .5f, 0,
      0, 0, 0, .5f, 0,
      1, 1, 1, 1,   0,
      0, 0, 0, 1,   0,
  };
  EXPECT_EQ(counter.Grid(), grid);
  EXPECT_EQ(counter.Pixels(), (std::vector<float>{0, .5f, 0, 1, 1, 0, 0, 1, 0}));

  // Darker the longer it lasts: 255, 128 (127.5 rounded), 0.
  view::PICTURE picture;
  view::SaliencyPicture({0, .5f, 1}, 3, 1, picture);
  ASSERT_EQ(picture.Width(), 3);
  const std::vector<unsigned char> bytes(picture.Data(), picture.Data() + 9);
  EXPECT_EQ(bytes, (std::vector<unsigned char>{255, 255, 255, 128, 128, 128, 0, 0, 0}));
}

TEST(SaliencyTest, WithoutLevelsEverythingIsZeroAndThirdsRoundToFloat) {
  view::CSaliencyCounter none(2, 2);
  EXPECT_EQ(none.Grid(), std::vector<float>(9, 0.0f));
  view::CSaliencyCounter thirds(2, 1);
  thirds.AddLevel(Regions({"ab"}));
  thirds.AddLevel(Regions({"aa"}));
  thirds.AddLevel(Regions({"aa"}));
  EXPECT_EQ(thirds.Grid(), (std::vector<float>{0, 1.0f / 3.0f, 0}));
}

}  // namespace
