#include "MST/MST_BaseLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "support/MapChecker.h"

namespace {

typedef std::vector<unsigned char> BYTES;

INDEX Pack(int c0, int c1, int c2) { return c0 | (c1 << 8) | (c2 << 16); }

/// The weight rule: (t + 100 * e / E) / 100 in extended precision, in that
/// order, rounded to double once; t is the distance in hundredths, truncated.
double RuleWeight(long t, long e, long edgeCount) {
  long double x = 100.0L * e;
  x = x / edgeCount;
  x = x + t;
  x = x / 100.0L;
  return static_cast<double>(x);
}

/// The scattered rule: (t + key / 2^32) / 100 in extended precision, rounded once.
double ScatteredRuleWeight(long t, std::uint32_t key) {
  long double x = static_cast<long double>(key) / 4294967296.0L;
  x = x + t;
  x = x / 100.0L;
  return static_cast<double>(x);
}

struct Level0 {
  PYRAMID pyramid;
  long gridHeight = -1, gridWidth = -1;
  bool built = false;
  Level0(long width, long height, long pixelDimension, const BYTES& pixels, TIE_ORDER ties = tie_order_index) {
    pyramid.Reset(true, false, true, false, false);
    built = InitPyramidFromImage(pyramid, width, height, pixelDimension, pixels.data(), gridHeight, gridWidth,
                                 ties);
  }
  const MAP& Map() const { return pyramid.GetTopMap(); }
};

TEST(InitPyramidFromImageTest, TwoByTwoGreyImage) {
  colorMode = 0;
  Level0 level(2, 2, 1, {16, 32, 48, 64});
  ASSERT_TRUE(level.built);
  EXPECT_EQ(level.gridHeight, 3);
  EXPECT_EQ(level.gridWidth, 3);
  EXPECT_EQ(colorMode, 2);
  const MAP& map = level.Map();
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ASSERT_EQ(map.FaceCount(), 5);
  EXPECT_EQ(map.GetBackgroundFace(), 1);
  // Pixels (0,0), (0,1), (1,0), (1,1) are faces 0, 2, 3, 4.
  const INDEX faces[4] = {0, 2, 3, 4};
  const int grey[4] = {16, 32, 48, 64};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(testing::Message() << "pixel " << p);
    EXPECT_EQ(map.GetFaceData(faces[p]).mColor, Pack(grey[p], grey[p], grey[p]));
    EXPECT_EQ(map.GetFaceData(faces[p]).mSize, 1);
    EXPECT_EQ(map.GetFaceData(faces[p]).mInternalContrast, 0.0);
  }
  EXPECT_EQ(map.GetFaceData(1).mColor, 0);
  EXPECT_EQ(map.GetFaceData(1).mSize, 0);
  EXPECT_EQ(map.GetFaceData(1).mInternalContrast, 0.0);
}

// 2 by 2 pixels, E = 8: edge 6 joins pixels (0,0)-(0,1), edge 3 (0,1)-(1,1),
// edge 2 (0,0)-(1,0), edge 7 (1,0)-(1,1); edges 0, 1, 4, 5 the background.
TEST(InitPyramidFromImageTest, TwoByTwoEdgeWeights) {
  const double inf = 2147483647.0;
  {
    SCOPED_TRACE("grey 10 and 13: S = 27, t = 519");
    colorMode = 0;
    Level0 level(2, 2, 1, {10, 13, 10, 10});
    ASSERT_TRUE(level.built);
    EXPECT_EQ(colorMode, 2);
    const MAP& map = level.Map();
    const std::vector<double> expected = {inf, inf, 0.25, RuleWeight(519, 3, 8), inf, inf, RuleWeight(519, 6, 8),
                                          0.875};
    for (INDEX e = 0; e < 8; ++e) EXPECT_EQ(map.GetEdgeData(e), expected[e]) << "edge " << e;
    EXPECT_NEAR(map.GetEdgeData(6), 5.19 + 6.0 / 8, 1e-12);
    EXPECT_NEAR(map.GetEdgeData(3), 5.19 + 3.0 / 8, 1e-12);
  }
  {
    SCOPED_TRACE("colour (0,0,0) and (3,4,0): S = 25, t = 500");
    colorMode = 0;
    Level0 level(2, 2, 3, {0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(level.built);
    EXPECT_EQ(colorMode, 1);
    const MAP& map = level.Map();
    EXPECT_EQ(map.GetFaceData(2).mColor, Pack(3, 4, 0));
    const std::vector<double> expected = {inf, inf, 0.25, 5.375, inf, inf, 5.75, 0.875};
    for (INDEX e = 0; e < 8; ++e) EXPECT_EQ(map.GetEdgeData(e), expected[e]) << "edge " << e;
  }
}

// 3 rows by 4 columns of colours A (0,0,0), B (3,4,0) and C (0,0,12), whose
// distances 5, 12 and 13 are whole numbers:
//   A B C A
//   C A B B
//   B C A C
// Pixel (i, j) is face i*4 + j + 1 (face 0 for (0, 0)); pixels (i, j) and
// (i+1, j) share edge 4(i+1) + j, pixels (i, j) and (i, j+1) edge
// 4*4 + 1 + 3j + i; the other 10 of the E = 27 edges touch the background.
TEST(InitPyramidFromImageTest, EveryFaceAndEdgeOfAColourImage) {
  const int palette[3][3] = {{0, 0, 0}, {3, 4, 0}, {0, 0, 12}};
  const int distance[3][3] = {{0, 5, 12}, {5, 0, 13}, {12, 13, 0}};
  const int image[3][4] = {{0, 1, 2, 0}, {2, 0, 1, 1}, {1, 2, 0, 2}};
  const long w = 4, h = 3;
  BYTES pixels;
  for (const auto& row : image) {
    for (int colour : row) pixels.insert(pixels.end(), palette[colour], palette[colour] + 3);
  }
  colorMode = 0;
  Level0 level(w, h, 3, pixels);
  ASSERT_TRUE(level.built);
  EXPECT_EQ(level.gridHeight, 4);
  EXPECT_EQ(level.gridWidth, 5);
  EXPECT_EQ(colorMode, 1);
  const MAP& map = level.Map();
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ASSERT_EQ(map.FaceCount(), 13);
  const INDEX E = 27;
  ASSERT_EQ(map.EdgeCount(), E);

  auto face = [&](long i, long j) { return static_cast<INDEX>(i == 0 && j == 0 ? 0 : i * w + j + 1); };
  for (long i = 0; i < h; ++i) {
    for (long j = 0; j < w; ++j) {
      const int* c = palette[image[i][j]];
      EXPECT_EQ(map.GetFaceData(face(i, j)).mColor, Pack(c[0], c[1], c[2])) << i << ", " << j;
      EXPECT_EQ(map.GetFaceData(face(i, j)).mSize, 1);
    }
  }

  std::vector<double> expected(E, 2147483647.0);
  auto expectEdge = [&](INDEX e, long i1, long j1, long i2, long j2) {
    expected[e] = RuleWeight(100 * distance[image[i1][j1]][image[i2][j2]], e, E);
    const INDEX d = map.GetDartForEdge(e);
    EXPECT_EQ((std::set<INDEX>{map.GetFaceForDart(d), map.GetFaceForDart(map.Alpha(d))}),
              (std::set<INDEX>{face(i1, j1), face(i2, j2)}))
        << "edge " << e;
  };
  for (long i = 0; i + 1 < h; ++i) {
    for (long j = 0; j < w; ++j) expectEdge(static_cast<INDEX>(w * (i + 1) + j), i, j, i + 1, j);
  }
  for (long i = 0; i < h; ++i) {
    for (long j = 0; j + 1 < w; ++j) expectEdge(static_cast<INDEX>((h + 1) * w + (h - 2) + j * h + i), i, j, i, j + 1);
  }
  for (INDEX e = 0; e < E; ++e) EXPECT_EQ(map.GetEdgeData(e), expected[e]) << "edge " << e;
}

TEST(EdgeWeightTest, DistanceInHundredthsPlusTheEdgeTerm) {
  const struct {
    INDEX a, b, edge, edgeCount;
    long t;         // the distance times 100, truncated, by hand
    double approx;  // the weight in decimal
  } cases[] = {
      {Pack(10, 10, 10), Pack(13, 13, 13), 0, 1, 519, 5.19},                       // sqrt 27 = 5.196...
      {Pack(0, 0, 0), Pack(3, 4, 0), 3, 8, 500, 5.375},                            // exactly 5 + 3/8
      {Pack(7, 7, 7), Pack(7, 7, 7), 5, 13, 0, 5.0 / 13},                          // equal colours
      {Pack(255, 255, 255), Pack(0, 0, 0), 26, 27, 44167, 441.67 + 26.0 / 27},   // sqrt 195075 = 441.6729...
      {Pack(1, 0, 0), Pack(0, 1, 0), 1, 3, 141, 1.41 + 1.0 / 3},                  // sqrt 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t);
    EXPECT_EQ(EdgeWeight(c.a, c.b, c.edge, c.edgeCount), RuleWeight(c.t, c.edge, c.edgeCount));
    EXPECT_EQ(EdgeWeight(c.b, c.a, c.edge, c.edgeCount), RuleWeight(c.t, c.edge, c.edgeCount));
    EXPECT_NEAR(EdgeWeight(c.a, c.b, c.edge, c.edgeCount), c.approx, 1e-12);
  }
}

// Every squared distance that two colours can have, against the distance
// taken in extended precision and truncated (the rule as first written):
// the hundredths must agree at every one, perfect squares and the values
// just below them included.
TEST(EdgeWeightTest, HundredthsAgreeWithExtendedPrecisionAtEverySquaredDistance) {
  std::vector<char> seen(3 * 255 * 255 + 1, 0);
  for (int c0 = 0; c0 < 256; ++c0) {
    for (int c1 = c0; c1 < 256; ++c1) {
      for (int c2 = c1; c2 < 256; ++c2) {
        const long squared = c0 * c0 + c1 * c1 + c2 * c2;
        if (seen[squared]) continue;
        seen[squared] = 1;
        const long t = static_cast<long>(static_cast<std::int32_t>(std::sqrt(static_cast<long double>(squared)) * 100.0L));
        ASSERT_EQ(EdgeWeight(Pack(c0, c1, c2), Pack(0, 0, 0), 7, 9), RuleWeight(t, 7, 9)) << "squared " << squared;
        ASSERT_EQ(ScatteredEdgeWeight(Pack(0, 0, 0), Pack(c0, c1, c2), 1), ScatteredRuleWeight(t, 0x688990c0u))
            << "squared " << squared;
      }
    }
  }
}

TEST(ScatteredTieOrderTest, KeysAreTheDocumentedBijection) {
  // Worked from the rule's steps (shift, multiply modulo 2^32) outside this code.
  const struct {
    std::uint32_t edge, key;
  } cases[] = {{0, 0}, {1, 0x688990c0u}, {2, 0xd1132181u}, {3, 0x53f1e9ddu}, {12, 0x9cdc746cu},
               {0xffffffffu, 0x6768824au}};
  for (const auto& c : cases) EXPECT_EQ(ScatteredTieKey(c.edge), c.key) << c.edge;
  // No two of the first million edges share a key.
  std::vector<std::uint32_t> keys;
  for (std::uint32_t e = 0; e < (1u << 20); ++e) keys.push_back(ScatteredTieKey(e));
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

TEST(ScatteredTieOrderTest, WeightsKeepTheDistancesAndSeparateEqualOnes) {
  // The key adds less than a hundredth: a distance of 5.00 with the largest
  // key stays below 5.01 with the smallest.
  const INDEX five = Pack(0, 0, 0), fivePlus = Pack(3, 4, 0);  // 5.00
  EXPECT_EQ(ScatteredEdgeWeight(five, fivePlus, 1), ScatteredRuleWeight(500, 0x688990c0u));
  EXPECT_EQ(ScatteredEdgeWeight(fivePlus, five, 1), ScatteredRuleWeight(500, 0x688990c0u));
  EXPECT_EQ(ScatteredEdgeWeight(Pack(7, 7, 7), Pack(7, 7, 7), 0), 0.0);
  EXPECT_LT(ScatteredRuleWeight(500, 0xffffffffu), ScatteredRuleWeight(501, 0));
  std::vector<double> weights;
  for (INDEX e = 0; e < 20000; ++e) weights.push_back(ScatteredEdgeWeight(five, fivePlus, e));
  std::sort(weights.begin(), weights.end());
  EXPECT_EQ(std::adjacent_find(weights.begin(), weights.end()), weights.end());
  EXPECT_GE(weights.front(), 5.0);
  EXPECT_LT(weights.back(), 5.01);

  // The base level takes them for every edge between two pixels.
  const BYTES pixels = {0, 10, 20, 30, 40, 250};
  const Level0 level(3, 2, 1, pixels, tie_order_scattered);
  ASSERT_TRUE(level.built);
  const MAP& map = level.Map();
  for (INDEX e = 0; e < map.EdgeCount(); ++e) {
    const INDEX d = map.GetDartForEdge(e);
    const INDEX a = map.GetFaceForDart(d), b = map.GetFaceForDart(map.Alpha(d));
    const double expected = a == map.GetBackgroundFace() || b == map.GetBackgroundFace()
                                ? kInfiniteWeight
                                : ScatteredEdgeWeight(map.GetFaceData(a).mColor, map.GetFaceData(b).mColor, e);
    EXPECT_EQ(map.GetEdgeData(e), expected) << "edge " << e;
  }
}

TEST(InitPyramidFromImageTest, RefusesUnsupportedImages) {
  const struct {
    long width, height, pixelDimension;
    bool keepsColorMode;
  } cases[] = {
      {1, 5, 1, false}, {5, 1, 3, false}, {1, 1, 1, false}, {3, 3, 4, true}, {3, 3, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " by " << c.height << " by " << c.pixelDimension);
    colorMode = 0;
    Level0 level(c.width, c.height, c.pixelDimension, BYTES(c.width * c.height * c.pixelDimension, 7));
    EXPECT_FALSE(level.built);
    EXPECT_EQ(level.Map().DartCount(), 0);
    EXPECT_EQ(level.Map().FaceCount(), 0);
    if (c.keepsColorMode) {
      EXPECT_EQ(colorMode, 0);
    }
  }
}

}  // namespace

namespace {

// The grid of (h + 1) by (w + 1) points has 4mn - 2m - 2n - 8 darts; with
// h = 2 that is 10(w + 1) - 14, which reaches 2147483647 between these widths.
TEST(BaseLevelFitsIndexesTest, DartCountLimitOfThirtyTwoBitIndexes) {
  EXPECT_TRUE(BaseLevelFitsIndexes(214748365, 2));
  EXPECT_FALSE(BaseLevelFitsIndexes(214748366, 2));
  EXPECT_TRUE(BaseLevelFitsIndexes(23169, 23169));   // 2147302912 darts
  EXPECT_FALSE(BaseLevelFitsIndexes(23170, 23170));  // 2147488272 darts
  EXPECT_FALSE(BaseLevelFitsIndexes(2147483647, 2147483647));
}

}  // namespace
