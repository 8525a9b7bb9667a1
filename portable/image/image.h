#ifndef QUARROW_IMAGE_IMAGE_H
#define QUARROW_IMAGE_IMAGE_H

/// Image access: the interleaved image buffer and its PGM / PPM files.
///
/// The file format is chosen by the file-name extension, the text after the
/// last dot, in any case: "pgm", "ppm" and "pnm" name portable anymaps; any
/// other name is refused. Only 8-bit grey and colour anymaps are supported.
/// Neither function prints anything; the caller reports failures.

#include "image/TImage.h"
#include "image/TImagePointer.h"

namespace image {

/// Reads a grey (P2 or P5, one channel) or colour (P3 or P6, three channels)
/// anymap with a maximum value of at most 255. Returns true and fills `image`
/// when the whole file was read; returns false and leaves `image` unchanged
/// when the name has no supported extension, the file cannot be opened, the
/// header is missing or malformed, the kind is not one of the four above, the
/// image has no pixels or too many (more than 2^31 - 1 samples), a sample of a
/// plain file is not a number from 0 to the maximum value, or pixel data is
/// missing at the end of the file.
bool LoadImage(const char* fileName, TImage<unsigned char>& image);

/// Writes `image` (1 or 3 channels) as a raw 8-bit anymap, maximum value 255:
/// - a name ending in "ppm" always gets a colour map (P6); a one-channel image
///   then repeats its value in all three channels;
/// - a name ending in "pgm" always gets a grey map (P5); a three-channel image
///   is turned into its luma, round(0.299 R + 0.587 G + 0.114 B);
/// - a name ending in "pnm" gets P5 for one channel and P6 for three.
/// The name is used unchanged. Returns true when the whole file was written;
/// false for an unsupported name or channel count, an empty view, or a file
/// that cannot be created or fully written (a partly written file is removed).
bool SaveImage(const char* fileName, const TImagePointer<unsigned char>& image);

}  // namespace image

#endif
