/*
 * Checks the pixel grid that the segment-index loaders fill: how it is sized, how pixels are laid
 * out and what happens outside it. Construction and Init both give zeroed pixels, but a bad size
 * leaves a new grid empty, while Init returns false and keeps the old contents.
 */
#include "segmentation/TImageSegmentation.h"

#include "common/Index.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef segmentation::TImageSegmentation<INDEX, -1> GRID;

}  // namespace

// Every body of the template is compiled for index types other than the
// program's own.
template class segmentation::TImageSegmentation<unsigned char, 255>;
template class segmentation::TImageSegmentation<long long, -7>;

TEST(TImageSegmentationTest, ConstructionSizesOnlyForPositiveSizes) {
  GRID empty;
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Height(), 0);
  EXPECT_TRUE(empty.Indexes().empty());

  GRID grid(3, 2);
  EXPECT_EQ(grid.Width(), 3);
  EXPECT_EQ(grid.Height(), 2);
  // New pixels are 0, an ordinary index, not the undefined value -1.
  EXPECT_EQ(grid.Indexes(), std::vector<INDEX>(6, 0));

  GRID flat(4, 0);
  EXPECT_EQ(flat.Width(), 0);
  EXPECT_EQ(flat.Height(), 0);
  EXPECT_TRUE(flat.Indexes().empty());

  EXPECT_EQ(GRID::UndefinedSegment(), -1);
}

TEST(TImageSegmentationTest, InitRefusesBadSizesAndLeavesTheGridAsItWas) {
  struct Case {
    std::int32_t width, height;
  };
  // 65536 * 65536 wraps to 0 in 32 bits; 50000 * 50000 is beyond 2^31 - 1.
  const Case refused[] = {{0, 5}, {5, 0}, {-1, 3}, {3, -2}, {65536, 65536}, {50000, 50000}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Non-zero pixels, so that clearing them before the sizes are checked would show.
    GRID grid(2, 1);
    grid(0, 0) = 5;
    grid(1, 0) = 7;
    EXPECT_FALSE(grid.Init(c.width, c.height));
    EXPECT_EQ(grid.Width(), 2);
    EXPECT_EQ(grid.Height(), 1);
    EXPECT_EQ(grid.Indexes(), (std::vector<INDEX>{5, 7}));
  }
}

TEST(TImageSegmentationTest, InitResizesToZeros) {
  GRID grid(2, 1);
  grid(0, 0) = 5;
  grid(1, 0) = 7;
  ASSERT_TRUE(grid.Init(3, 2));
  EXPECT_EQ(grid.Width(), 3);
  EXPECT_EQ(grid.Height(), 2);
  EXPECT_EQ(grid.Indexes(), std::vector<INDEX>(6, 0));
}

TEST(TImageSegmentationTest, PixelsAreStoredRowMajor) {
  GRID grid(3, 2);
  grid(1, 0) = 10;
  grid(0, 1) = 20;
  grid(2, 1) = 30;
  // Pixel (x, y) is element y * 3 + x, so (2, 1) is the last, element 5.
  EXPECT_EQ(grid.Indexes(), (std::vector<INDEX>{0, 10, 0, 20, 0, 30}));
  const GRID& view = grid;
  EXPECT_EQ(view(0, 1), 20);
}

TEST(TImageSegmentationDeathTest, AccessOutsideTheGridStops) {
  GRID grid(3, 2);
  const char* message = "x>=0 && x<mWidth && y>=0 && y<mHeight";
  // Each coordinate needs its own check: (3, 0) would be element 3 and (-1, 1) element 2, both
  // inside the six stored pixels but in the wrong row.
  EXPECT_DEATH(grid(3, 0), message);
  EXPECT_DEATH(grid(0, 2), message);
  EXPECT_DEATH(grid(-1, 1), message);
  GRID empty;
  EXPECT_DEATH(empty(0, 0), message);
}
