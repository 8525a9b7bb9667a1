#include "evaluation/MatchingMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The offsets within reach, clipped to the image, against a count of them.
TEST(MatchingMemory, OffsetsWithinReachAreThoseThatStayInTheImage) {
  const struct {
    double reach;
    std::int32_t width, height;
  } cases[] = {{0.0, 5, 5}, {1.0, 5, 5}, {1.5, 5, 5}, {4.34, 481, 321}, {3.0, 2, 9}, {1000.0, 7, 3}, {2.0, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reach);
    std::int64_t counted = 0;
    for (std::int64_t dy = -(c.height - 1); dy <= c.height - 1; ++dy)
      for (std::int64_t dx = -(c.width - 1); dx <= c.width - 1; ++dx)
        counted += double(dx * dx + dy * dy) <= c.reach * c.reach;
    EXPECT_EQ(evaluation::OffsetsWithinReach(c.reach, c.width, c.height), counted);
  }
}

// Random boundaries on grids wider than a word of marks, at reaches from
// none to beyond the diagonal: the count is that of every pair measured.
TEST(MatchingMemory, PairsWithinReachAreCountedExactly) {
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    const std::int32_t width = 1 + std::int32_t(random() % 150), height = 1 + std::int32_t(random() % 12);
    const double reach = double(random() % 400) / 10.0;
    std::vector<unsigned char> levelMarks(std::size_t(width) * height), truthMarks(levelMarks.size());
    for (std::size_t p = 0; p < levelMarks.size(); ++p) {
      levelMarks[p] = random() % 4 == 0;
      truthMarks[p] = random() % 3 == 0;
    }
    evaluation::CBoundaryPixels level, truth;
    evaluation::ListBoundaryPixels(levelMarks, width, height, level);
    evaluation::ListBoundaryPixels(truthMarks, width, height, truth);
    std::int64_t counted = 0;
    for (std::int32_t a : level.mPixels)
      for (std::int32_t b : truth.mPixels) {
        const std::int64_t dx = a % width - b % width, dy = a / width - b / width;
        counted += double(dx * dx + dy * dy) <= reach * reach;
      }
    SCOPED_TRACE(testing::Message() << width << " x " << height << " within " << reach);
    EXPECT_EQ(evaluation::PairsWithinReach(level, truth, reach), counted);
    EXPECT_EQ(evaluation::PairsWithinReach(truth, level, reach), counted);
  }
}

}  // namespace
