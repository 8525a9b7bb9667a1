#include "view/ContactSheet.h"

#include "view/LabelText.h"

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
  // Two columns (ceil of the root of 3), two rows. A cell is as wide as the
  // widest label, "BB", and 1 + 4 + 13 high; 10 pixels around and between.
  const int cell = view::TextWidth("BB");
  ASSERT_GT(cell, view::TextWidth("A"));
  ASSERT_EQ(sheet.Width(), 10 + 2 * (cell + 10));
  ASSERT_EQ(sheet.Height(), 10 + 2 * (18 + 10));
  ASSERT_EQ(sheet.PixelDimension(), 3);

  // Tiles centred in their cells.
  const CRgb one{1, 1, 1}, two{2, 2, 2}, three{3, 3, 3}, white{255, 255, 255};
  const int left = 10 + (cell - 2) / 2, right = 10 + cell + 10 + (cell - 2) / 2;
  EXPECT_EQ(PixelOf(sheet, left, 10), one);
  EXPECT_EQ(PixelOf(sheet, left + 1, 10), one);
  EXPECT_EQ(PixelOf(sheet, left - 1, 10), white);
  EXPECT_EQ(PixelOf(sheet, left + 2, 10), white);
  EXPECT_EQ(PixelOf(sheet, right, 10), two);
  EXPECT_EQ(PixelOf(sheet, right + 1, 10), two);
  EXPECT_EQ(PixelOf(sheet, left, 38), three);
  EXPECT_EQ(PixelOf(sheet, left + 1, 38), three);
  EXPECT_EQ(PixelOf(sheet, right, 38), white);  // no fourth tile

  // Each label is ink inside its box, centred under its tile: the picture
  // of "A" drawn alone at the same place on a white page.
  const CRgb ink = view::kSheetText;
  PICTURE alone;
  alone.Reset(sheet.Width(), sheet.Height(), 3, 255);
  const int ax = 10 + (cell - view::TextWidth("A")) / 2;
  view::DrawText(alone, ax, 15, "A", ink);
  int inked = 0, tiled = 0;
  for (int y = 0; y < sheet.Height(); ++y)
    for (int x = 0; x < sheet.Width(); ++x) {
      const CRgb c = PixelOf(sheet, x, y);
      if (c == ink) {
        ++inked;
        const bool underFirst = x >= 10 && x < 10 + cell && y >= 15 && y < 28;
        const bool underSecond = x >= 10 + cell + 10 && x < 10 + 2 * cell + 10 && y >= 15 && y < 28;
        const bool underThird = x >= 10 && x < 10 + cell && y >= 43 && y < 56;
        EXPECT_TRUE(underFirst || underSecond || underThird) << x << "," << y;
        if (underFirst) {
          EXPECT_EQ(PixelOf(alone, x, y), ink) << x << "," << y;
        }
      } else if (c == one || c == two || c == three) {
        ++tiled;
      } else {
        EXPECT_EQ(c, white) << x << "," << y;
      }
      if (x >= 10 && x < 10 + cell && y >= 15 && y < 28 && PixelOf(alone, x, y) == ink) {
        EXPECT_EQ(c, ink);
      }
    }
  EXPECT_EQ(tiled, 6);
  EXPECT_GT(inked, 0);
}

}  // namespace
