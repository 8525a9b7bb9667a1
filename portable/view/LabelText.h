#ifndef QUARROW_VIEW_LABELTEXT_H
#define QUARROW_VIEW_LABELTEXT_H

/// Lines of text in pictures, such as the labels of a contact sheet, drawn
/// in the image library's own font of kTextHeight pixels (its smallest, a
/// two-tone font of variable width), so that every character the library
/// draws is drawn, and a line's width is what the library makes of it.

#include "view/RegionColour.h"
#include "view/SegmentationPicture.h"

#include <string>

namespace view {

/// The height of a line of text, in pixels.
constexpr int kTextHeight = 13;

/// The width in pixels of one line of text; 0 for an empty text.
int TextWidth(const std::string& text);

/// Draws one line of text in `colour` with its top-left corner at (x, y) in
/// a three-channel picture; the pixels between the strokes keep what they
/// held, and what falls outside the picture is left out.
void DrawText(PICTURE& picture, int x, int y, const std::string& text, const CRgb& colour);

}  // namespace view

#endif
