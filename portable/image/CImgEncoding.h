#ifndef QUARROW_IMAGE_CIMGENCODING_H
#define QUARROW_IMAGE_CIMGENCODING_H

/// What SaveImage has the CImg image library do: encode PNG and JPEG files
/// in memory, and turn a colour image into a grey one. Internal to image/.

#include "image/ImageFormat.h"
#include "image/TImage.h"
#include "image/TImagePointer.h"

namespace image {
namespace detail {

/// An 8-bit grey (one channel) or colour (three) PNG file; false on failure.
bool EncodePng(const TImagePointer<unsigned char>& image, BYTES& bytes);

/// A grey or colour JPEG file at kJpegQuality; false on failure.
bool EncodeJpeg(const TImagePointer<unsigned char>& image, BYTES& bytes);

/// The luma of a colour image, round(0.299 R + 0.587 G + 0.114 B), as the
/// library computes it.
void LumaOf(const TImagePointer<unsigned char>& colour, TImage<unsigned char>& grey);

}  // namespace detail
}  // namespace image

#endif
