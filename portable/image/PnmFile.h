#ifndef QUARROW_IMAGE_PNMFILE_H
#define QUARROW_IMAGE_PNMFILE_H

/// Portable anymaps: grey (P2 plain, P5 raw) and colour (P3, P6) maps with
/// 8-bit samples. Internal to image/: the public entry is image.h.
///
/// The header is read by the netpbm rule: the magic, then width, height and
/// maximum value as unsigned decimal numbers separated by whitespace, where
/// a "#" comment up to the end of its line may stand wherever whitespace
/// may, then exactly one whitespace character (or a comment with its line
/// end) before the samples. Samples are kept as they are (a maximum value
/// below 255 is not scaled up).

#include "image/ImageFormat.h"
#include "image/TImage.h"
#include "image/TImagePointer.h"

#include <string>

namespace image {
namespace detail {

/// Reads the header only. False, with the reason, for a file that is not a
/// grey or colour map, a header that is incomplete or holds a number that is
/// not one or does not fit, an image without pixels, with more than
/// 2^31 - 1 samples or with samples of more than 8 bits.
bool ReadPnmHeader(const BYTES& file, CImageHeader& header, std::string& reason);

/// Reads the whole image: the header as above, then every sample, each one
/// from 0 to the maximum value. The pixel data is checked against the size
/// the header claims before anything of that size is allocated; then
/// `beforePixels` (if any) is asked, as LoadImage describes. `image` is
/// changed only on success.
bool DecodePnm(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& beforePixels);

/// Writes a raw map with maximum value 255: P5 when `grey`, else P6 (a
/// one-channel image then repeats its value in all three channels). The
/// image must not have three channels when `grey` is set.
bool WriteRawPnm(const char* fileName, const TImagePointer<unsigned char>& image, bool grey);

}  // namespace detail
}  // namespace image

#endif
