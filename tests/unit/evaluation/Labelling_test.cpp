#include "evaluation/Labelling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using evaluation::CLabelling;
using evaluation::MakeLabelling;

struct RelabelCase {
  const char* name;
  std::vector<INDEX> indexes;  // a 3 by 2 grid
  std::vector<INDEX> labels;
  INDEX regions;
};

// Labels follow first appearance in row-major order, whatever the index
// values: gaps, the largest and smallest 32-bit values (which take the hash
// path, as their range dwarfs the grid) and -1 are ordinary regions.
TEST(Labelling, NumbersRegionsInOrderOfFirstAppearance) {
  const INDEX big = std::numeric_limits<INDEX>::max();
  const INDEX small = std::numeric_limits<INDEX>::min();
  const RelabelCase cases[] = {
      {"dense", {0, 0, 1, 2, 2, 1}, {0, 0, 1, 2, 2, 1}, 3},
      {"gaps and reversed order", {40, 40, 7, 900, 7, 40}, {0, 0, 1, 2, 1, 0}, 3},
      {"one region", {5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0}, 1},
      {"huge and negative", {big, small, -1, big, 0, small}, {0, 1, 2, 0, 3, 1}, 4},
      {"all distinct", {9, 8, 7, 6, 5, 4}, {0, 1, 2, 3, 4, 5}, 6},
  };
  for (const RelabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLabelling labelling;
    MakeLabelling(c.indexes.data(), 3, 2, labelling);
    EXPECT_EQ(labelling.mWidth, 3);
    EXPECT_EQ(labelling.mHeight, 2);
    EXPECT_EQ(labelling.mLabels, c.labels);
    EXPECT_EQ(labelling.mRegionCount, c.regions);
  }
}

// A grid read from a file goes through the same relabelling; reusing a
// labelling for a smaller grid leaves nothing of the old one.
TEST(Labelling, FromGridReplacesEarlierContent) {
  CLabelling labelling;
  const std::vector<INDEX> many = {1, 2, 3, 4, 5, 6, 7, 8};
  MakeLabelling(many.data(), 4, 2, labelling);
  segmentation::SEGMENTATION grid(2, 1);
  grid(0, 0) = 12;
  grid(1, 0) = 12;
  MakeLabelling(grid, labelling);
  EXPECT_EQ(labelling.mLabels, (std::vector<INDEX>{0, 0}));
  EXPECT_EQ(labelling.mRegionCount, 1);
  EXPECT_EQ(labelling.PixelCount(), 2);
}

}  // namespace
