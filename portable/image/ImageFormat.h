#ifndef QUARROW_IMAGE_IMAGEFORMAT_H
#define QUARROW_IMAGE_IMAGEFORMAT_H

/// The image file formats, chosen by the file name, and what a header says.
/// Internal to image/: the public entry is image.h.

#include "image/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace image {
namespace detail {

/// The file formats, chosen by the name's extension.
enum IMAGE_FORMAT { format_none, format_pgm, format_ppm, format_pnm, format_png, format_jpeg };

/// The format named by the extension, the text after the last dot, in any case.
IMAGE_FORMAT FormatOfName(const char* fileName);

inline bool IsAnymapFormat(IMAGE_FORMAT format) {
  return format == format_pgm || format == format_ppm || format == format_pnm;
}

/// The whole content of an image file.
typedef std::vector<unsigned char> BYTES;

/// Whether a load goes on after `check` (none: it does) looked at a size
/// that fits 32 bits; a refusal leaves the reason empty, as LoadImage
/// promises.
bool SizeAccepted(const SIZE_CHECK& check, std::int64_t width, std::int64_t height, std::int32_t channels,
                  std::string& reason);

/// The size of the image a file holds, and the channels LoadImage gives.
struct CImageHeader {
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::int32_t mChannels = 0;  // 1 (grey) or 3 (colour)
  /// Set by a header reader that failed only because the bytes it was given
  /// (the start of the file) ended before the header did.
  bool mCut = false;
};

/// Whether a PNG or JPEG file may declare this size: at most
/// kMaxCompressedImagePixels pixels. The reason when not.
bool CompressedImageSizeFits(std::uint64_t width, std::uint64_t height, std::string& reason);

/// "W x H" for messages.
std::string SizeText(std::uint64_t width, std::uint64_t height);

}  // namespace detail
}  // namespace image

#endif
