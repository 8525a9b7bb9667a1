#include "evaluation/BlockBoundaries.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::PIXEL_MARKS;
using evaluation_test::Drawn;
using evaluation_test::Marks;

// The 2 by 2 block rule, worked by hand; x grows to the right, y downwards.
// - "aab/aab": the block at (1, 0) holds a and b; the last column looks
//   down (b, b) and the last row right: (1, 1) sees a | b.
// - columns "ab/ab": (0, 0)'s block is mixed, (1, 0) in the last column
//   has b below it, (0, 1) in the last row has b to its right; the
//   bottom-right pixel is never marked.
// - "aa/ab": every block reaches the lone b, so all but the bottom-right
//   pixel are marked, which the thinning below turns into a diagonal.
// - the 4 by 4 example of docs/evaluation.md: a (top left) and b (top
//   right) sit on c; the blocks along the a | b, a | c and b | c borders
//   are mixed, then the last row's (2, 3) sees c | b.
TEST(BlockBoundaries, BlockRule) {
  struct Case {
    std::vector<std::string> labels, boundary;
  };
  const Case cases[] = {
      {{"aab", "aab"}, {".#.", ".#."}},
      {{"ab", "ab"}, {"#.", "#."}},
      {{"aa", "ab"}, {"##", "#."}},
      {{"aabb", "aabb", "cccb", "cccb"}, {".#..", "###.", "..#.", "..#."}},
      {{"ab"}, {"#."}},
      {{"a", "b", "b"}, {"#", ".", "."}},
      {{"aa", "aa"}, {"..", ".."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[0]);
    PIXEL_MARKS boundary;
    evaluation::MarkBlockBoundaries(Drawn(c.labels), boundary);
    EXPECT_EQ(boundary, Marks(c.boundary));
  }
}

// The thinning, each case worked through its subiterations by hand (see
// the removal conditions in BlockBoundaries.h):
// - lines one pixel wide, straight or diagonal, keep every pixel: inner
//   pixels join two runs of marks, end points have N = 1;
// - a 2 by 2 patch: the first subiteration removes its top left, top right
//   and bottom right pixels (the bottom left one has x1 set with x2 or x3
//   set), so the bottom left pixel is all that is left;
// - a 3 by 3 patch: the first subiteration takes the top row and the right
//   column, the second the left pixel and the bottom left and bottom
//   middle ones of what is left, leaving the centre;
// - the L of "aa/ab" becomes a diagonal: the corner goes in the second
//   subiteration (x5 is unmarked), its two ends stay;
// - the 4 by 4 example: the first subiteration takes (1, 0) and (2, 1),
//   after which nothing more goes.
TEST(BlockBoundaries, GuoHallThinning) {
  struct Case {
    const char* name;
    std::vector<std::string> marks, thinned;
  };
  const Case cases[] = {
      {"straight line", {"......", ".####.", "......"}, {"......", ".####.", "......"}},
      {"diagonal line", {"#...", ".#..", "..#.", "...#"}, {"#...", ".#..", "..#.", "...#"}},
      {"2 by 2 patch", {"....", ".##.", ".##.", "...."}, {"....", "....", ".#..", "...."}},
      {"3 by 3 patch",
       {".....", ".###.", ".###.", ".###.", "....."},
       {".....", ".....", "..#..", ".....", "....."}},
      {"L in a corner", {"##", "#."}, {".#", "#."}},
      {"4 by 4 example", {".#..", "###.", "..#.", "..#."}, {"....", "##..", "..#.", "..#."}},
      {"nothing marked", {"...", "..."}, {"...", "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PIXEL_MARKS marks = Marks(c.marks);
    evaluation::ThinMarks(marks, static_cast<std::int32_t>(c.marks[0].size()),
                          static_cast<std::int32_t>(c.marks.size()));
    EXPECT_EQ(marks, Marks(c.thinned));
  }
}

// The thinning written out plainly: every marked pixel looked at in every
// subiteration, the conditions evaluated from the neighbours directly.
PIXEL_MARKS ThinPlainly(PIXEL_MARKS marks, int width, int height) {
  auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && marks[std::size_t(y) * width + x] != 0;
  };
  const int dx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1}, dy[9] = {0, 0, -1, -1, -1, 0, 1, 1, 1};
  for (bool changed = true; changed;) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::size_t> removed;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          if (!at(x, y)) continue;
          bool n[10];
          for (int i = 1; i <= 8; ++i) n[i] = at(x + dx[i], y + dy[i]);
          n[9] = n[1];
          int c = 0, n1 = 0, n2 = 0;
          for (int i = 1; i <= 4; ++i) {
            c += !n[2 * i - 1] && (n[2 * i] || n[2 * i + 1]);
            n1 += n[2 * i - 1] || n[2 * i];
            n2 += n[2 * i] || n[2 * i + 1];
          }
          const int m = std::min(n1, n2);
          const bool third = pass == 0 ? !((n[2] || n[3] || !n[8]) && n[1])
                                       : !((n[6] || n[7] || !n[4]) && n[5]);
          if (c == 1 && m >= 2 && m <= 3 && third) removed.push_back(std::size_t(y) * width + x);
        }
      for (std::size_t p : removed) marks[p] = 0;
      changed = changed || !removed.empty();
    }
  }
  return marks;
}

// Random maps, from sparse to solid, against the plain version.
// One CThinning kept from trial to trial (grids of changing sizes and the
// same size again), thinning a grid of bits, thins as the plain rule does
// too; the grid lists its marks in ascending order.
TEST(BlockBoundaries, ThinningMatchesThePlainRule) {
  std::mt19937 random(8);
  evaluation::CThinning kept;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const int width = 1 + int(random() % 23), height = trial % 2 ? 1 + int(random() % 17) : 9;
    const int density = 1 + trial % 6;  // about density - 1 in density pixels marked
    PIXEL_MARKS marks(std::size_t(width) * height);
    for (auto& m : marks) m = (random() % density != 0 || density == 1) ? 1 : 0;
    const PIXEL_MARKS expected = ThinPlainly(marks, width, height);
    evaluation::CMarkGrid grid;
    grid.Reset(width, height);
    for (std::size_t p = 0; p < marks.size(); ++p)
      if (marks[p]) grid.Mark(static_cast<std::int32_t>(p));
    kept.Thin(grid);
    evaluation::ThinMarks(marks, width, height);
    EXPECT_EQ(marks, expected);
    std::vector<std::int32_t> thinned;
    grid.List(thinned);
    PIXEL_MARKS listed(marks.size(), 0);
    for (std::int32_t p : thinned) listed[static_cast<std::size_t>(p)] = 1;
    EXPECT_EQ(listed, expected);
  }
}

// Thinning never adds a mark, and a thinned map is left as it is.
TEST(BlockBoundaries, ThinningRemovesOnlyAndIsStable) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    const auto labels = evaluation_test::Random(random, 17, 11, 3 + trial % 4);
    PIXEL_MARKS block, thin;
    evaluation::MarkBlockBoundaries(labels, block);
    evaluation::MarkThinBoundaries(labels, thin);
    for (std::size_t p = 0; p < block.size(); ++p) ASSERT_LE(thin[p], block[p]) << "pixel " << p;
    PIXEL_MARKS again = thin;
    evaluation::ThinMarks(again, 17, 11);
    EXPECT_EQ(again, thin);
  }
}

}  // namespace
