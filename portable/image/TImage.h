#ifndef QUARROW_IMAGE_TIMAGE_H
#define QUARROW_IMAGE_TIMAGE_H

#include "image/TImagePointer.h"

#include <vector>

namespace image {

/// An interleaved image that owns its samples (layout as in TImagePointer).
///
/// Invariants:
/// - mWidth, mHeight and mPixelDimension are all greater than 0;
/// - mBuffer holds exactly mWidth * mHeight * mPixelDimension samples, and
///   that count fits a signed 32-bit integer, so sample offsets computed in
///   32 bits never overflow;
/// - mData points at mBuffer's first element (copies and moves re-point it).
///
/// A new image is 1 by 1 with one channel holding 0. Change the sizes only
/// through Reset, which keeps the invariants.
template <class PIXEL_VALUE_TYPE>
class TImage : public TImagePointer<PIXEL_VALUE_TYPE> {
 public:
  TImage() { Reset(1, 1, 1, PIXEL_VALUE_TYPE(0)); }
  TImage(const TImage& other);
  TImage(TImage&& other);
  TImage& operator=(const TImage& other);
  TImage& operator=(TImage&& other) noexcept;

  // --- modification

  /// Makes the image width by height with pixelDimension channels, every
  /// sample equal to `value`; the previous content is discarded. All three
  /// sizes must be greater than 0 and their product must fit 32 bits.
  void Reset(long width, long height, long pixelDimension, const PIXEL_VALUE_TYPE& value);

  std::vector<PIXEL_VALUE_TYPE> mBuffer;
};

}  // namespace image

#include "image/TImage.txx"

#endif
