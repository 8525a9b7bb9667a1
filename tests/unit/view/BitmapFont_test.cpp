#include "view/BitmapFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef image::TImage<unsigned char> PICTURE;

/// The picture as rows of '#' (pixel set to the text colour) and '.'.
std::vector<std::string> Drawn(const PICTURE& picture) {
  std::vector<std::string> rows;
  for (int y = 0; y < picture.Height(); ++y) {
    std::string row;
    for (int x = 0; x < picture.Width(); ++x) row += picture.Data()[(y * picture.Width() + x) * 3] == 9 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

const view::CRgb kInk = {9, 9, 9};

TEST(BitmapFontTest, TextWidthCountsSixPixelsPerCharacterLessTheLastGap) {
  EXPECT_EQ(view::TextWidth(""), 0);
  EXPECT_EQ(view::TextWidth("1"), 5);
  EXPECT_EQ(view::TextWidth("level 3"), 41);
  EXPECT_EQ(view::TextWidth("12", 2), 22);
}

TEST(BitmapFontTest, DrawsGlyphsSideBySide) {
  PICTURE picture;
  picture.Reset(13, 9, 3, 0);
  view::DrawText(picture, 1, 1, "1:", kInk);
  const std::vector<std::string> expected = {
      ".............",  //
      "...#.........",  // "1" at columns 1-5, ":" at columns 7-11
      "..##....##...",  //
      "...#....##...",  //
      "...#.........",  //
      "...#....##...",  //
      "...#....##...",  //
      "..###........",  //
      ".............",
  };
  EXPECT_EQ(Drawn(picture), expected);
}

TEST(BitmapFontTest, ScalesClipsAndFallsBack) {
  // Small letters are capitals; unknown characters are "?".
  for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(view::Glyph(char(c)), view::Glyph(char(c - 'a' + 'A')));
  EXPECT_EQ(view::Glyph('#'), view::Glyph('?'));
  EXPECT_EQ(view::Glyph('\n'), view::Glyph('?'));
  EXPECT_NE(view::Glyph('0'), view::Glyph('?'));

  // "-" at scale 2 is a bar 10 pixels wide, 2 high, from glyph row 3.
  PICTURE picture;
  picture.Reset(12, 16, 3, 0);
  view::DrawText(picture, 1, 0, "-", kInk, 2);
  const std::vector<std::string> rows = Drawn(picture);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(rows[y], (y == 6 || y == 7) ? ".##########." : "............") << y;

  // Partly or wholly outside: only what is inside is drawn.
  picture.Reset(3, 2, 3, 0);
  view::DrawText(picture, -3, -2, "-", kInk);
  view::DrawText(picture, 100, 100, "88", kInk);
  EXPECT_EQ(Drawn(picture), (std::vector<std::string>{"...", "##."}));
}

}  // namespace
