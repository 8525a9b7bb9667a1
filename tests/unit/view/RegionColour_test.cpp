#include "view/RegionColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using view::CRgb;

double Distance(const CRgb& a, const CRgb& b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

TEST(RegionColourTest, IndexZeroIsTheFirstHueAtFullValue) {
  // Hue 0 (red); the mixing hash of 0 is 0, so value 1 and saturation 0.7:
  // red 1, green and blue 1 - 0.7 = 0.3, and 0.3 * 255 = 76.5 rounds to 77.
  const CRgb c = view::RegionColour(0);
  EXPECT_EQ(int(c.r), 255);
  EXPECT_EQ(int(c.g), 77);
  EXPECT_EQ(int(c.b), 77);
}

TEST(RegionColourTest, ColoursAreSaturatedAtOneOfThreeBrightnesses) {
  for (INDEX i : {0, 1, 2, 3, 99, 12345, 2147483647, -1, -7}) {
    SCOPED_TRACE(i);
    const CRgb c = view::RegionColour(i);
    EXPECT_EQ(c, view::RegionColour(i));  // deterministic
    const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    // 255 times 1, 0.82 and 0.64, rounded.
    EXPECT_TRUE(hi == 255 || hi == 209 || hi == 163) << hi;
    // Saturation (hi - lo) / hi is 0.7 or 0.95, up to the rounding of both.
    const double saturation = double(hi - lo) / hi;
    EXPECT_TRUE(std::fabs(saturation - 0.7) < 0.01 || std::fabs(saturation - 0.95) < 0.01) << saturation;
  }
}

TEST(RegionColourTest, NeighbouringIndexesRarelyLookAlike) {
  // Consecutive indexes are 137.5 degrees of hue apart: never close.
  double nearest = 1e9;
  for (INDEX i = 0; i < 100000; ++i)
    nearest = std::min(nearest, Distance(view::RegionColour(i), view::RegionColour(i + 1)));
  EXPECT_GT(nearest, 150.0);
  // Any other difference of indexes: close pairs (less than 40 apart in RGB)
  // are about as rare as between two random colours (1.4 %).
  int close = 0, pairs = 0;
  for (INDEX k = 1; k <= 1000; ++k)
    for (INDEX i = 0; i < 1000; ++i, ++pairs)
      if (Distance(view::RegionColour(i), view::RegionColour(i + k)) < 40.0) ++close;
  EXPECT_LT(double(close) / pairs, 0.03);
}

TEST(ContrastingColourTest, BlackOverLightAndWhiteOverDark) {
  const struct {
    CRgb pixel;
    bool light;
  } cases[] = {
      {{255, 255, 255}, true},
      {{0, 0, 0}, false},
      {{128, 128, 128}, true},   // luma exactly 128
      {{127, 128, 128}, false},  // 127.701
      {{255, 0, 0}, false},      // 76.245
      {{0, 255, 0}, true},       // 149.685
      {{0, 0, 255}, false},      // 29.07
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.pixel.r) * 65536 + int(c.pixel.g) * 256 + c.pixel.b);
    const CRgb expected = c.light ? CRgb{0, 0, 0} : CRgb{255, 255, 255};
    EXPECT_EQ(view::ContrastingColour(c.pixel), expected);
  }
}

}  // namespace
