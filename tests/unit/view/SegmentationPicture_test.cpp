#include "view/SegmentationPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LetterRegions.h"

#include "support/ImageChecks.h"

namespace {

using segmentation::SEGMENTATION;
using testsupport::Samples;
using view::CRgb;
using view::PICTURE;

const auto Regions = testsupport::LetterRegions;

CRgb PixelOf(const PICTURE& picture, int x, int y) {
  const unsigned char* p = picture.Data() + (y * picture.Width() + x) * 3;
  return CRgb{p[0], p[1], p[2]};
}

// a a b
// a c b
// d c b
const std::vector<std::string> kThreeByThree = {"aab", "acb", "dcb"};

TEST(SegmentationPictureTest, BoundaryPixelsHaveAnotherRegionRightOrBelow) {
  const SEGMENTATION regions = Regions(kThreeByThree);
  // Cell by cell; the last column has no right and the last row no lower
  // neighbour.
  const std::vector<std::string> expected = {
      ".#.",  // (0,0): a right and below; (1,0): b right; (2,0): b below
      "##.",  // (0,1): c right; (1,1): b right; (2,1): b below
      "##.",  // (0,2): c right; (1,2): b right
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(view::IsBoundaryPixel(regions, x, y), expected[y][x] == '#') << x << "," << y;
  EXPECT_EQ(view::CountRegions(regions), 4);
  EXPECT_EQ(view::CountRegions(Regions({"zzzz"})), 1);
}

TEST(SegmentationPictureTest, BoundariesAreDrawnOverTheImageInAContrastingColour) {
  // A grey image: dark on the left column, light elsewhere.
  unsigned char grey[] = {10, 200, 200, 10, 200, 200, 10, 200, 200};
  const image::TImagePointer<unsigned char> image(3, 3, 1, grey);
  PICTURE picture;
  view::ToColourPicture(image, picture);
  ASSERT_EQ(picture.PixelDimension(), 3);
  EXPECT_EQ(PixelOf(picture, 1, 0), (CRgb{200, 200, 200}));
  view::DrawBoundaries(Regions(kThreeByThree), picture);
  const CRgb white{255, 255, 255}, black{0, 0, 0}, dark{10, 10, 10}, light{200, 200, 200};
  const CRgb expected[3][3] = {{dark, black, light}, {white, black, light}, {white, black, light}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(picture, x, y), expected[y][x]) << x << "," << y;
}

// a a a b b b
// a a a b b b
// a a a b b b
// c c c b b b
// c c c b b b
// c c c b b b
const std::vector<std::string> kThreeQuarters = {"aaabbb", "aaabbb", "aaabbb", "cccbbb", "cccbbb", "cccbbb"};

TEST(SegmentationPictureTest, ThickerBoundariesGrowFromTheBoundaryPixels) {
  const struct Case {
    std::int32_t thickness;
    std::vector<std::string> drawn;
  } cases[] = {
      // The boundary pixels: column 2 (b on the right), row 2 left of it (c below).
      {1, {"..#...", "..#...", "###...", "..#...", "..#...", "..#..."}},
      // Shifted by 0 or 1 right and down: both sides of each border.
      {2, {"..##..", "..##..", "####..", "####..", "..##..", "..##.."}},
      // Shifted by -1 to 1: one more on the upper and left side.
      {3, {".###..", "####..", "####..", "####..", ".###..", ".###.."}},
  };
  const CRgb red{255, 0, 0}, grey{90, 90, 90};
  std::vector<unsigned char> samples(36, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness);
    PICTURE picture;
    view::ToColourPicture(image::TImagePointer<unsigned char>(6, 6, 1, samples.data()), picture);
    view::CBoundaryStyle style;
    style.mThickness = c.thickness;
    style.mFixedColour = true;
    style.mColour = red;
    view::DrawBoundaries(Regions(kThreeQuarters), picture, style);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(PixelOf(picture, x, y), c.drawn[y][x] == '#' ? red : grey) << x << "," << y;
  }

  // Without a fixed colour each drawn pixel contrasts with what it was,
  // not with a pixel drawn before it: dark columns 0-2, light columns 3-5.
  std::vector<unsigned char> halves;
  for (int i = 0; i < 36; ++i) halves.push_back(i % 6 < 3 ? 10 : 200);
  PICTURE picture;
  view::ToColourPicture(image::TImagePointer<unsigned char>(6, 6, 1, halves.data()), picture);
  view::CBoundaryStyle style;
  style.mThickness = 2;
  view::DrawBoundaries(Regions(kThreeQuarters), picture, style);
  const CRgb white{255, 255, 255}, black{0, 0, 0};
  EXPECT_EQ(PixelOf(picture, 2, 0), white);
  EXPECT_EQ(PixelOf(picture, 3, 0), black);
  EXPECT_EQ(PixelOf(picture, 3, 3), black);
  EXPECT_EQ(PixelOf(picture, 0, 3), white);
  EXPECT_EQ(PixelOf(picture, 4, 0), (CRgb{200, 200, 200}));
}

TEST(SegmentationPictureTest, RegionsInTheirOwnOrTheirMeanColours) {
  const SEGMENTATION regions = Regions({"ab", "bb"});
  PICTURE picture;
  // Coloured by their first pixels: a by pixel 0, b by pixel 1.
  view::PaintRegions(regions, picture);
  EXPECT_EQ(PixelOf(picture, 0, 0), view::RegionColour(0));
  EXPECT_EQ(PixelOf(picture, 1, 1), view::RegionColour(1));
  EXPECT_EQ(PixelOf(picture, 1, 0), view::RegionColour(1));

  // Region b holds (10,20,30), (11,20,30), (11,21,31): means 32/3 = 10.67,
  // 61/3 = 20.33, 91/3 = 30.33 round to 11, 20, 30.
  unsigned char colour[] = {1, 2, 3, 10, 20, 30, 11, 20, 30, 11, 21, 31};
  const view::REGION_COLOURS means = view::MeanColours(image::TImagePointer<unsigned char>(2, 2, 3, colour), regions);
  ASSERT_EQ(means.size(), 2u);
  EXPECT_EQ(means.at('a'), (CRgb{1, 2, 3}));
  EXPECT_EQ(means.at('b'), (CRgb{11, 20, 30}));
  // Halves round up: grey 1 and 2 in one region give 2.
  unsigned char grey[] = {1, 2};
  const view::REGION_COLOURS greyMeans =
      view::MeanColours(image::TImagePointer<unsigned char>(2, 1, 1, grey), Regions({"qq"}));
  EXPECT_EQ(greyMeans.at('q'), (CRgb{2, 2, 2}));

  // A region missing from the table keeps its own colour.
  view::REGION_COLOURS partial = {{'a', CRgb{7, 8, 9}}};
  view::PaintRegions(regions, partial, picture);
  EXPECT_EQ(PixelOf(picture, 0, 0), (CRgb{7, 8, 9}));
  EXPECT_EQ(PixelOf(picture, 1, 1), view::RegionColour('b'));
}

// Level by level, whatever the indexes: the region that holds pixel 0 and
// the one that holds pixel 2 keep their colours as others merge into them.
//   level 1  a a b      level 2  x x y
//            c d b               x x y
//            c d d               x y y
TEST(SegmentationPictureTest, ARegionKeepsItsColourAsOthersMergeIntoIt) {
  const view::REGION_COLOURS below = view::FirstPixelColours(Regions({"aab", "cdb", "cdd"}));
  const view::REGION_COLOURS above = view::FirstPixelColours(Regions({"xxy", "xxy", "xyy"}));
  EXPECT_EQ(below.at('a'), view::RegionColour(0));
  EXPECT_EQ(below.at('b'), view::RegionColour(2));
  EXPECT_EQ(below.at('c'), view::RegionColour(3));
  EXPECT_EQ(below.at('d'), view::RegionColour(4));
  EXPECT_EQ(above.size(), 2u);
  EXPECT_EQ(above.at('x'), below.at('a'));
  EXPECT_EQ(above.at('y'), below.at('b'));
}

TEST(ResizeTest, SpansRepeatWhenEnlargingAndCoverWhenShrinking) {
  const struct {
    int t, from, to, first, last;
  } cases[] = {
      {0, 2, 4, 0, 1}, {1, 2, 4, 0, 1}, {2, 2, 4, 1, 2}, {3, 2, 4, 1, 2},  // twice
      {0, 2, 3, 0, 1}, {1, 2, 3, 0, 1}, {2, 2, 3, 1, 2},                   // one and a half
      {0, 5, 2, 0, 2}, {1, 5, 2, 2, 5},                                    // shrinking 5 to 2
      {0, 7, 7, 0, 1}, {6, 7, 7, 6, 7},                                    // same size
  };
  for (const auto& c : cases) {
    std::int32_t first, last;
    view::SourceSpan(c.t, c.from, c.to, first, last);
    EXPECT_EQ(first, c.first) << c.t << " of " << c.from << " to " << c.to;
    EXPECT_EQ(last, c.last) << c.t << " of " << c.from << " to " << c.to;
  }
}

TEST(ResizeTest, ImagesAverageTheirSpansAndSegmentationsTakeTheFirstPixel) {
  // 2 by 1 grey to 4 by 2: each pixel repeated twice across and down.
  unsigned char two[] = {5, 9};
  PICTURE big;
  view::ResizeImage(image::TImagePointer<unsigned char>(2, 1, 1, two), 4, 2, big);
  EXPECT_EQ(big.PixelDimension(), 1);
  EXPECT_EQ(Samples(big), (std::vector<int>{5, 5, 9, 9, 5, 5, 9, 9}));

  // 4 by 2 colour to 2 by 1: each target pixel is the mean of a 2 by 2 block.
  unsigned char four[] = {0, 0, 0, 10, 10, 10, 100, 0, 0, 101, 0, 0,  //
                          1, 1, 1, 1, 1, 1, 100, 0, 0, 100, 0, 255};
  PICTURE small;
  view::ResizeImage(image::TImagePointer<unsigned char>(4, 2, 3, four), 2, 1, small);
  // (0 + 10 + 1 + 1) / 4 = 3; (100 + 101 + 100 + 100) / 4 = 100.25; 255 / 4 = 63.75.
  EXPECT_EQ(Samples(small), (std::vector<int>{3, 3, 3, 100, 0, 64}));

  SEGMENTATION resized;
  view::ResizeSegmentation(Regions({"abcd", "efgh"}), 2, 1, resized);
  EXPECT_EQ(resized.Indexes(), (std::vector<INDEX>{'a', 'c'}));
  view::ResizeSegmentation(Regions({"ab"}), 4, 2, resized);
  EXPECT_EQ(resized.Indexes(), (std::vector<INDEX>{'a', 'a', 'b', 'b', 'a', 'a', 'b', 'b'}));
}

TEST(ResizeTest, TileSizesStayBetween120And240OnTheLongerSide) {
  const struct {
    int width, height, tileWidth, tileHeight;
  } cases[] = {
      {60, 40, 120, 80},    // twice
      {48, 32, 144, 96},    // three times: twice would be 96
      {41, 60, 82, 120},    // the longer side decides
      {1, 1, 120, 120},
      {120, 5, 120, 5},     // in range: kept
      {180, 120, 180, 120},
      {240, 240, 240, 240},
      {481, 321, 240, 160},  // 321 * 240 / 481 = 160.2
      {241, 1, 240, 1},      // never below one pixel
      {1000, 3, 240, 1},     // 0.72 rounds to 1
  };
  for (const auto& c : cases) {
    std::int32_t w, h;
    view::TileSize(c.width, c.height, w, h);
    EXPECT_EQ(w, c.tileWidth) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.tileHeight) << c.width << " x " << c.height;
  }
}

}  // namespace
