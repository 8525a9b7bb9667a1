// Besides image/CImgEncoding.cpp, the one file that includes the image
// library's header, for its font.

#define cimg_display 0
#define cimg_verbosity 0
#define cimg_no_system_calls
#include <CImg.h>

#include "view/LabelText.h"

#include "common/Assert.h"

namespace view {

namespace {

typedef cimg_library::CImg<unsigned char> CMASK;

/// The text drawn by the library on an empty picture, which it sizes to
/// the text: 255 where a stroke is, 0 elsewhere.
CMASK TextMask(const std::string& text) {
  cimg_library::cimg::exception_mode(0);
  CMASK mask;
  if (text.empty()) return mask;
  const unsigned char stroke[] = {255};
  // The text goes in as an argument: it is no format of its own.
  mask.draw_text(0, 0, "%s", stroke, 0, 1.0f, kTextHeight, text.c_str());
  return mask;
}

}  // namespace

int TextWidth(const std::string& text) { return TextMask(text).width(); }

void DrawText(PICTURE& picture, int x, int y, const std::string& text, const CRgb& colour) {
  Q_ASSERT(picture.PixelDimension() == 3);
  const CMASK mask = TextMask(text);
  for (int my = 0; my < mask.height(); ++my) {
    const int py = y + my;
    if (py < 0 || py >= picture.Height()) continue;
    for (int mx = 0; mx < mask.width(); ++mx) {
      const int px = x + mx;
      if (px < 0 || px >= picture.Width() || mask(mx, my) == 0) continue;
      unsigned char* pixel = picture.Data() + (static_cast<long>(py) * picture.Width() + px) * 3;
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
    }
  }
}

}  // namespace view
