#ifndef QUARROW_VIEW_BITMAPFONT_H
#define QUARROW_VIEW_BITMAPFONT_H

/// A tiny built-in bitmap font for labels in pictures: capital letters,
/// digits, blank and ": . , - / ( ) _ %", each glyph 5 by 7 pixels, 6 pixels
/// apart. Small letters are drawn as capitals; any other character as "?".

#include "image/TImage.h"
#include "view/RegionColour.h"

#include <string>

namespace view {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

/// The glyph of a character: kGlyphHeight rows of kGlyphWidth characters,
/// '#' for a set pixel and '.' for a clear one, the top row first.
const char* const* Glyph(char c);

/// Width in pixels of `text` drawn at `scale`: 6 per character less the
/// blank column after the last one; 0 for an empty text.
int TextWidth(const std::string& text, int scale = 1);

/// Draws `text` with its top-left corner at (x, y) in a three-channel image,
/// each glyph pixel as a scale by scale square; what falls outside the image
/// is left out.
void DrawText(image::TImage<unsigned char>& picture, int x, int y, const std::string& text,
              const CRgb& colour, int scale = 1);

}  // namespace view

#endif
