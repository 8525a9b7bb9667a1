#include "common/Assert.h"

#include <cstdint>
#include <utility>

namespace image {

// Copy: the copy points at its own buffer, never at the source's.
template <class PIXEL_VALUE_TYPE>
TImage<PIXEL_VALUE_TYPE>::TImage(const TImage& other)
    : TImagePointer<PIXEL_VALUE_TYPE>(other), mBuffer(other.mBuffer) {
  this->mData = mBuffer.data();
}

// Move: the buffers are swapped with a fresh 1 by 1 image, so the source
// stays a valid image.
template <class PIXEL_VALUE_TYPE>
TImage<PIXEL_VALUE_TYPE>::TImage(TImage&& other) : TImage() {
  *this = std::move(other);
}

// Copy assignment.
template <class PIXEL_VALUE_TYPE>
TImage<PIXEL_VALUE_TYPE>& TImage<PIXEL_VALUE_TYPE>::operator=(const TImage& other) {
  if (this != &other) {
    mBuffer = other.mBuffer;
    this->mWidth = other.mWidth;
    this->mHeight = other.mHeight;
    this->mPixelDimension = other.mPixelDimension;
    this->mData = mBuffer.data();
  }
  return *this;
}

// Move assignment: swaps buffers, so the source stays a valid image.
template <class PIXEL_VALUE_TYPE>
TImage<PIXEL_VALUE_TYPE>& TImage<PIXEL_VALUE_TYPE>::operator=(TImage&& other) noexcept {
  if (this != &other) {
    std::swap(mBuffer, other.mBuffer);
    std::swap(this->mWidth, other.mWidth);
    std::swap(this->mHeight, other.mHeight);
    std::swap(this->mPixelDimension, other.mPixelDimension);
    this->mData = mBuffer.data();
    other.mData = other.mBuffer.data();
  }
  return *this;
}

// Reset: checks the sizes, then refills the buffer.
template <class PIXEL_VALUE_TYPE>
void TImage<PIXEL_VALUE_TYPE>::Reset(long width, long height, long pixelDimension,
                                     const PIXEL_VALUE_TYPE& value) {
  Q_ASSERT(width>0 && height>0 && pixelDimension>0);
  // Divisions instead of a product, so that the test itself cannot overflow.
  const long maxSamples = INT32_MAX;
  Q_ASSERT_MSG(width <= maxSamples && height <= maxSamples / width &&
                   pixelDimension <= maxSamples / (width * height),
               "width*height*pixelDimension<=2147483647");
  mBuffer.assign(static_cast<std::size_t>(width * height * pixelDimension), value);
  this->mWidth = static_cast<std::int32_t>(width);
  this->mHeight = static_cast<std::int32_t>(height);
  this->mPixelDimension = static_cast<std::int32_t>(pixelDimension);
  this->mData = mBuffer.data();
}

}  // namespace image
