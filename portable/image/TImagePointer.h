#ifndef QUARROW_IMAGE_TIMAGEPOINTER_H
#define QUARROW_IMAGE_TIMAGEPOINTER_H

#include <cstdint>

namespace image {

/// A non-owning view of an interleaved image.
///
/// Layout: row by row, `mPixelDimension` samples per pixel. Channel c of the
/// pixel in column x and row y is mData[(y * mWidth + x) * mPixelDimension + c];
/// row 0 is the top row of the file, channel 0 is red (or the grey value),
/// channel 1 green, channel 2 blue.
///
/// The view does not check that mData really holds
/// mWidth * mHeight * mPixelDimension samples; whoever makes the view vouches
/// for it. A default view is empty (0 by 0, no data).
template <class PIXEL_VALUE_TYPE>
class TImagePointer {
 public:
  TImagePointer() : mWidth(0), mHeight(0), mPixelDimension(0), mData(nullptr) {}
  TImagePointer(std::int32_t width, std::int32_t height, std::int32_t pixelDimension,
                PIXEL_VALUE_TYPE* data)
      : mWidth(width), mHeight(height), mPixelDimension(pixelDimension), mData(data) {}

  // --- access

  std::int32_t Width() const { return mWidth; }
  std::int32_t Height() const { return mHeight; }
  /// Samples per pixel: 1 for grey, 3 for colour.
  std::int32_t PixelDimension() const { return mPixelDimension; }
  /// The first sample of the pixel data.
  PIXEL_VALUE_TYPE* Data() const { return mData; }

  std::int32_t mWidth;
  std::int32_t mHeight;
  std::int32_t mPixelDimension;
  PIXEL_VALUE_TYPE* mData;
};

}  // namespace image

#endif
