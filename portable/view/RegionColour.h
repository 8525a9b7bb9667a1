#ifndef QUARROW_VIEW_REGIONCOLOUR_H
#define QUARROW_VIEW_REGIONCOLOUR_H

/// Colours for pictures of segmentations: one per region index, and one that
/// stands out against a given pixel.

#include "common/Index.h"

namespace view {

/// An 8-bit colour.
struct CRgb {
  unsigned char r = 0, g = 0, b = 0;
};

inline bool operator==(const CRgb& a, const CRgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(const CRgb& a, const CRgb& b) { return !(a == b); }

/// A saturated colour for a region index, the same on every run and machine.
///
/// The hue is the index's Fibonacci hash: the fraction of index times the
/// golden ratio, so consecutive indexes lie 137.5 degrees of hue apart and
/// any set of indexes spreads evenly around the circle. Brightness (value
/// 1, 0.82 or 0.64) and saturation (0.95 or 0.7) come from a second, mixing
/// hash of the index, so that indexes whose hues do meet still differ in
/// lightness. HSV to RGB with each channel rounded to the nearest of 0..255.
CRgb RegionColour(INDEX region);

/// The colour that boundaries are drawn in over a pixel of this colour:
/// black over a light pixel (luma 0.299 R + 0.587 G + 0.114 B of at least
/// 128), white over a dark one.
CRgb ContrastingColour(const CRgb& pixel);

}  // namespace view

#endif
