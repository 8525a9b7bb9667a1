#ifndef QUARROW_COMMON_PIXELCOUNT_H
#define QUARROW_COMMON_PIXELCOUNT_H

/// A number of pixels that an option gives either as it stands ("100") or
/// as a share of the image ("0.1%", a percentage of its width times its
/// height), so that one setting serves images of every size.
///
/// The pixel form is a whole number from 0 to 2147483647. The share is a
/// decimal number (digits with at most one point, optionally a power of
/// ten: "0.1", ".05", "2.5e-2") from 0 to 100, followed by "%". A share
/// becomes pixels once the image is known: the smallest whole number at
/// least P / 100 times the image's pixels, computed exactly from the digits
/// as given (0.1% of 1000 pixels is exactly 1 pixel).

#include <cstdint>
#include <string>

namespace quarrow {

struct CPixelCount {
  /// Whether the count is a share of the image.
  bool mShare = false;
  /// The pixel form.
  std::int32_t mPixels = 0;
  /// The share: mDigits * 10^mExponent percent.
  std::uint64_t mDigits = 0;
  std::int32_t mExponent = 0;
};

/// Reads either form; false, leaving `count` unchanged, for anything else.
bool ReadPixelCount(const std::string& text, CPixelCount& count);

/// The count in pixels for an image of `imagePixels` pixels (at least 0):
/// the pixel form as it stands, a share rounded up as described above (at
/// most imagePixels).
std::int64_t PixelsOf(const CPixelCount& count, std::int64_t imagePixels);

}  // namespace quarrow

#endif
