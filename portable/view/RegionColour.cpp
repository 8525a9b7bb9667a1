/*
 * Hashes a region index to a hue, brightness and saturation and converts these to RGB, and picks
 * black or white to contrast with a pixel.
 */
#include "view/RegionColour.h"

#include <cmath>
#include <cstdint>

#include "common/Mix32.h"

namespace view {
namespace detail {

unsigned char Channel(double unit) {
  const long v = std::lround(unit * 255.0);
  return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

/// HSV to RGB; hue in sixths of the circle, [0, 6).
CRgb FromHsv(double hue, double saturation, double value) {
  const double chroma = value * saturation;
  // The second-largest channel before m is added: hue 3.708 (region 1) gives 1 - |1.708 - 1| =
  // 0.292 of chroma, which case 3 puts in green under a full blue.
  const double x = chroma * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
  const double m = value - chroma;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
  }
  CRgb rgb;
  rgb.r = Channel(r + m);
  rgb.g = Channel(g + m);
  rgb.b = Channel(b + m);
  return rgb;
}

}  // namespace detail

CRgb RegionColour(INDEX region) {
  const std::uint32_t u = static_cast<std::uint32_t>(region);
  // Unsigned overflow wraps modulo 2^32 and so keeps just the fraction of the product; hue
  // therefore stays below 6, as FromHsv needs.
  const std::uint32_t hueBits = u * 2654435769u;  // 2^32 divided by the golden ratio
  const double hue = hueBits / 4294967296.0 * 6.0;
  const std::uint32_t mixed = quarrow::Mix32(u);
  static const double values[3] = {1.0, 0.82, 0.64};
  const double value = values[mixed % 3];
  const double saturation = (mixed >> 8 & 1) ? 0.95 : 0.7;
  return detail::FromHsv(hue, saturation, value);
}

CRgb ContrastingColour(const CRgb& pixel) {
  // In thousandths, so that a grey of 128 is exactly at the threshold.
  const int luma = 299 * pixel.r + 587 * pixel.g + 114 * pixel.b;
  CRgb c;
  // A CRgb starts black, so light pixels need no branch; grey 127 gives 127000 and turns c white.
  if (luma < 128000) c.r = c.g = c.b = 255;
  return c;
}

}  // namespace view
