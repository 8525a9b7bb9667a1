#ifndef QUARROW_IMAGE_JPEGFILE_H
#define QUARROW_IMAGE_JPEGFILE_H

/// Reading JPEG files with libjpeg. Internal to image/: the public entry is
/// image.h, which says what is read and what is refused.
///
/// libjpeg's error manager reports what is wrong with a file: a fatal error
/// ends the decoding, and a warning (truncated data, a corrupt entropy code)
/// refuses the file too, since libjpeg would only fill in what is missing.

#include "image/ImageFormat.h"
#include "image/TImage.h"

#include <string>

namespace image {
namespace detail {

/// Reads the headers up to the first scan only. False, with the reason, for
/// a file that libjpeg refuses so far, a kind that is not read, or a size
/// that is too large or that the file's data cannot back.
bool ReadJpegHeader(const BYTES& file, CImageHeader& header, std::string& reason);

/// Reads the whole image; once the file's data is found able to back its
/// size, `beforePixels` (if any) is asked, as LoadImage describes, before
/// decoding starts. `image` is changed only on success.
bool DecodeJpeg(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
                const SIZE_CHECK& beforePixels);

}  // namespace detail
}  // namespace image

#endif
