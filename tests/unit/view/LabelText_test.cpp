#include "view/LabelText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using view::CRgb;
using view::PICTURE;

const CRgb kInk = {9, 9, 9};

/// The set pixels of a text drawn on a white picture large enough for it,
/// as "x,y" strings; every other pixel must be left white.
std::set<std::string> Strokes(const std::string& text, int x, int y, int width, int height) {
  PICTURE picture;
  picture.Reset(width, height, 3, 255);
  view::DrawText(picture, x, y, text, kInk);
  std::set<std::string> strokes;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const unsigned char* p = picture.Data() + (py * width + px) * 3;
      if (p[0] == 9 && p[1] == 9 && p[2] == 9) {
        strokes.insert(std::to_string(px - x) + "," + std::to_string(py - y));
      } else {
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << px << "," << py;
      }
    }
  return strokes;
}

// A line is as wide as the library makes it and no wider: its strokes lie
// within TextWidth by kTextHeight, and they reach its last column.
TEST(LabelTextTest, StrokesLieInTheLinesBox) {
  EXPECT_EQ(view::TextWidth(""), 0);
  EXPECT_LT(view::TextWidth("level 3"), view::TextWidth("level 3: 12 regions"));
  for (const std::string text : {"1", "level 3: 12 regions", "(x_1) - 50 %"}) {
    SCOPED_TRACE(text);
    const int width = view::TextWidth(text);
    const std::set<std::string> strokes = Strokes(text, 2, 3, width + 4, view::kTextHeight + 6);
    ASSERT_FALSE(strokes.empty());
    int right = 0;
    for (const std::string& s : strokes) {
      const int x = std::stoi(s.substr(0, s.find(','))), y = std::stoi(s.substr(s.find(',') + 1));
      EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < view::kTextHeight) << s;
      right = std::max(right, x);
    }
    EXPECT_GE(right, width - 2);
  }
  // Different texts are drawn differently; the same text the same.
  EXPECT_NE(Strokes("17", 0, 0, 30, 15), Strokes("71", 0, 0, 30, 15));
  EXPECT_EQ(Strokes("17", 0, 0, 30, 15), Strokes("17", 5, 1, 40, 20));
}

// What falls outside the picture is left out; the rest is drawn where it would be.
TEST(LabelTextTest, ClipsAtTheEdges) {
  const std::set<std::string> whole = Strokes("88", 0, 0, 30, 15);
  const std::set<std::string> clipped = Strokes("88", -4, -5, 6, 6);
  ASSERT_FALSE(clipped.empty());
  for (const std::string& s : clipped) EXPECT_EQ(whole.count(s), 1u) << s;
  EXPECT_TRUE(Strokes("88", 100, 100, 10, 10).empty());
}

}  // namespace
