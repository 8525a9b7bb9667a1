#include "view/ContactSheet.h"

#include "view/BitmapFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using view::CRgb;
using view::PICTURE;

CRgb PixelOf(const PICTURE& picture, int x, int y) {
  const unsigned char* p = picture.Data() + (y * picture.Width() + x) * 3;
  return CRgb{p[0], p[1], p[2]};
}

TEST(ContactSheetTest, LevelLabelsCountRegions) {
  EXPECT_EQ(view::LevelLabel(3, 12), "level 3: 12 regions");
  EXPECT_EQ(view::LevelLabel(22, 1), "level 22: 1 region");
  EXPECT_EQ(view::LevelLabel(0, 2400), "level 0: 2400 regions");
}

TEST(ContactSheetTest, TilesInRowsWithLabelsUnderThem) {
  // Three 2 by 1 tiles in colours 1, 2, 3, labelled "A", "BB", "C".
  std::vector<view::CSheetTile> tiles(3);
  const char* labels[] = {"A", "BB", "C"};
  for (int i = 0; i < 3; ++i) {
    tiles[i].mPicture.Reset(2, 1, 3, static_cast<unsigned char>(i + 1));
    tiles[i].mLabel = labels[i];
  }
  PICTURE sheet;
  view::ComposeContactSheet(tiles, sheet);
  // Two columns (ceil of the root of 3), two rows. A cell is as wide as "BB"
  // (2 * 6 - 1 = 11) and 1 + 4 + 7 = 12 high; 10 pixels around and between.
  ASSERT_EQ(sheet.Width(), 10 + 2 * (11 + 10));
  ASSERT_EQ(sheet.Height(), 10 + 2 * (12 + 10));
  ASSERT_EQ(sheet.PixelDimension(), 3);

  // Tiles centred in their cells: x = cell + (11 - 2) / 2.
  const CRgb one{1, 1, 1}, two{2, 2, 2}, three{3, 3, 3}, white{255, 255, 255};
  EXPECT_EQ(PixelOf(sheet, 14, 10), one);
  EXPECT_EQ(PixelOf(sheet, 15, 10), one);
  EXPECT_EQ(PixelOf(sheet, 13, 10), white);
  EXPECT_EQ(PixelOf(sheet, 16, 10), white);
  EXPECT_EQ(PixelOf(sheet, 35, 10), two);
  EXPECT_EQ(PixelOf(sheet, 36, 10), two);
  EXPECT_EQ(PixelOf(sheet, 14, 32), three);
  EXPECT_EQ(PixelOf(sheet, 15, 32), three);
  EXPECT_EQ(PixelOf(sheet, 35, 32), white);  // no fourth tile

  // "A" centred under the first tile: x = 10 + (11 - 5) / 2 = 13, y = 10 + 1 + 4.
  // Its top row is .###. and its middle row #####.
  const CRgb ink = view::kSheetText;
  EXPECT_EQ(PixelOf(sheet, 13, 15), white);
  for (int x = 14; x <= 16; ++x) EXPECT_EQ(PixelOf(sheet, x, 15), ink) << x;
  EXPECT_EQ(PixelOf(sheet, 17, 15), white);
  for (int x = 13; x <= 17; ++x) EXPECT_EQ(PixelOf(sheet, x, 18), ink) << x;
  // "BB" fills its cell: its first column is set in the top row.
  EXPECT_EQ(PixelOf(sheet, 31, 15), ink);

  // Everything else is the page.
  int inked = 0, tiled = 0;
  for (int y = 0; y < sheet.Height(); ++y)
    for (int x = 0; x < sheet.Width(); ++x) {
      const CRgb c = PixelOf(sheet, x, y);
      if (c == ink) ++inked;
      else if (c == one || c == two || c == three) ++tiled;
      else EXPECT_EQ(c, white) << x << "," << y;
    }
  EXPECT_EQ(tiled, 6);
  EXPECT_GT(inked, 0);
}

}  // namespace
