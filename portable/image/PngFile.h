#ifndef QUARROW_IMAGE_PNGFILE_H
#define QUARROW_IMAGE_PNGFILE_H

/// Reading PNG files with libpng. Internal to image/: the public entry is
/// image.h, which says what is read and what is refused.
///
/// libpng checks the file: the signature, every chunk's CRC (a damaged
/// ancillary chunk refuses the file too), the order of the critical chunks,
/// the compressed image data and its rows, and the end of the file. Samples
/// are taken as stored: no gamma or colour-space conversion is applied.

#include "image/ImageFormat.h"
#include "image/TImage.h"

#include <string>

namespace image {
namespace detail {

/// Reads the header chunk only. False, with the reason, for a file that
/// libpng refuses so far, 16-bit samples, or more pixels than allowed.
bool ReadPngHeader(const BYTES& file, CImageHeader& header, std::string& reason);

/// Reads the whole image; once the file is found able to hold its rows,
/// `beforePixels` (if any) is asked, as LoadImage describes. `image` is
/// changed only on success.
bool DecodePng(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& beforePixels);

}  // namespace detail
}  // namespace image

#endif
