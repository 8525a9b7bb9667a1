#include "view/CurvePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

bool IsColour(const view::PICTURE& picture, int x, int y, const view::CRgb& colour) {
  const unsigned char* p = picture.mData + (std::int64_t(y) * picture.Width() + x) * 3;
  return p[0] == colour.r && p[1] == colour.g && p[2] == colour.b;
}

// Where a region count and a score fall on a chart up to 100 regions and
// from 0.3 to 0.6: log10 of the count over 2 across the plot's 640 pixels
// from x = 56, the score down its 400 pixels from y = 26.
int Column(double regions) { return 56 + int(std::lround(std::log10(regions) / 2 * 639)); }
int Row(double score) { return 26 + int(std::lround((0.6 - score) / 0.3 * 399)); }

// Nine lines from 1 to 100 regions, the first without 50: it reaches the
// ends of the logarithmic axis (10 in the middle) and breaks where 50 is
// missing; the ninth takes the first colour again, dashed.
TEST(CurvePicture, LinesFollowTheLogScaleAndBreakAtMissingCounts) {
  std::vector<view::CCurveSeries> curves(9);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    curves[c].mName = "curve " + std::to_string(c);
    for (std::int64_t k = 1; k <= 100; ++k)
      if (c != 0 || k != 50) curves[c].mLine.push_back({k, 0.36 + 0.028 * double(c)});
  }
  view::PICTURE picture;
  view::DrawCurvePicture(curves, "lines", "marks", picture);
  ASSERT_EQ(picture.Height(), 26 + 400 + 46 + 10 * 18 + 8);
  const view::CRgb& first = view::kCurveColours[0];
  // Whether the line of the score is drawn at column x (two pixels thick).
  auto drawn = [&](int x, double score) {
    return IsColour(picture, x, Row(score), first) || IsColour(picture, x, Row(score) + 1, first);
  };
  EXPECT_EQ(Column(10), 56 + 320);
  for (double regions : {1.0, 2.0, 10.0, 99.0}) EXPECT_TRUE(drawn(Column(regions), 0.36)) << regions;
  for (int x = Column(49) + 2; x < Column(51) - 1; ++x) EXPECT_FALSE(drawn(x, 0.36)) << x;
  int solid = 0, dashed = 0;
  for (int x = Column(2); x < Column(40); ++x) {
    solid += drawn(x, 0.36) ? 1 : 0;
    dashed += drawn(x, 0.36 + 0.028 * 8) ? 1 : 0;
  }
  EXPECT_EQ(solid, Column(40) - Column(2));
  EXPECT_GT(dashed, (Column(40) - Column(2)) / 2);
  EXPECT_LT(dashed, solid * 3 / 4);
}

}  // namespace
