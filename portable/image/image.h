#ifndef QUARROW_IMAGE_IMAGE_H
#define QUARROW_IMAGE_IMAGE_H

/// Image access: the interleaved image buffer and its image files.
///
/// The file format is chosen by the file-name extension, the text after the
/// last dot, in any case:
/// - "pgm", "ppm" and "pnm": portable anymaps (8-bit grey and colour);
/// - "png": PNG, read and written through libpng;
/// - "jpg" and "jpeg": JPEG, read and written through libjpeg.
/// Any other name is refused; the content must be of the named format.
/// Neither function prints anything; the caller reports failures.

#include "image/TImage.h"
#include "image/TImagePointer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace image {

/// The quality (0 to 100) at which SaveImage writes JPEG files. JPEG is
/// lossy at any quality: a flat region comes back nearly but not exactly
/// flat, and colours bleed a little across region borders.
constexpr int kJpegQuality = 95;

/// The largest pixel count a PNG or JPEG file may declare: (2^31 - 1) / 4,
/// the size of the largest segment-index grid. libpng is read through four
/// bytes per pixel, so this also bounds what the decoder allocates.
constexpr long kMaxCompressedImagePixels = 0x7fffffffL / 4;

/// True when the name's extension selects a format that LoadImage reads and
/// SaveImage writes (see above).
bool IsSupportedImageName(const char* fileName);

/// Reads only the header of an image file (of a PNG file, the chunks before
/// the image data; of a JPEG file, the markers before the first scan): its
/// width, height and the number of channels LoadImage would give (1 or 3),
/// without decoding the pixels, so that a caller can refuse an image too
/// large for it before loading. False (the outputs unchanged) when the name
/// has no supported extension, the file is not a regular file or cannot be
/// opened, or the header is one that LoadImage refuses; true does not
/// promise that the rest of the file can be read.
bool ReadImageSize(const char* fileName, std::int32_t& width, std::int32_t& height,
                   std::int32_t& channels);

/// Reads an image file. Returns true and fills `image` when the whole file
/// was read; returns false and leaves `image` unchanged otherwise, with
/// `reason` saying why in one short phrase for the user ("not a regular file
/// but a FIFO", "truncated pixel data: 3 of 18 bytes for 3 x 2 pixels",
/// "16-bit samples ...", "transparent pixels: ..."). Only a
/// regular file is read: a device, a FIFO or a folder is refused before it
/// is opened.
///
/// Anymaps: a grey (P2 or P5, one channel) or colour (P3 or P6, three
/// channels) map with a maximum value of at most 255, its header read by the
/// netpbm rule (whitespace-separated width, height and maximum value, "#"
/// comments wherever whitespace may stand, one whitespace character before
/// the samples). Samples are kept as they are. Refused: a name without a
/// supported extension, a file that cannot be opened, a header missing or
/// malformed, a header number that is not a number or does not fit (width
/// and height up to 2^31 - 1, maximum value up to 65535), another kind
/// (bitmaps, PAM), 16-bit samples, an image without pixels or with too many
/// (more than 2^31 - 1 samples), a sample that is not a number from 0 to the
/// maximum value, or pixel data missing at the end.
///
/// PNG, read by libpng: grey (1, 2, 4 or 8 bits, scaled to 0..255) gives one
/// channel; colour (8 bits) and palette images (1 to 8 bits) give three.
/// Samples are taken as stored (gamma and colour-space chunks are not
/// applied). An alpha channel, or transparency given by a tRNS chunk, is
/// dropped when every pixel is fully opaque; an image with any pixel that
/// is not is refused, since no colour can stand for what lies under it.
/// 16-bit images are refused. libpng refuses a truncated or damaged file: a
/// CRC error in any chunk, critical chunks out of order or unknown, image
/// data that is incomplete or not a zlib stream, a missing IEND. A header
/// that claims more rows than the file's compressed data can hold is
/// refused before the image is allocated.
///
/// JPEG, read by libjpeg: 8-bit, Huffman-coded baseline, extended or
/// progressive; grey gives one channel, colour (YCbCr or RGB) three.
/// Refused: CMYK, 12-bit, arithmetic-coded, lossless and hierarchical
/// files; a file whose data is too short for the size its frame header
/// claims (checked before anything of that size is allocated); a file that
/// libjpeg decodes only with an error or a warning (truncated data, a
/// corrupt entropy code, ...), rather than returned in part. The
/// orientation tag of camera files is not applied: pixels are taken as
/// stored.
///
/// PNG and JPEG files may declare at most kMaxCompressedImagePixels pixels.
bool LoadImage(const char* fileName, TImage<unsigned char>& image, std::string& reason);

/// LoadImage without the reason.
bool LoadImage(const char* fileName, TImage<unsigned char>& image);

/// A look at the size of the image a file holds (the channels as LoadImage
/// gives them): true to go on loading.
typedef std::function<bool(std::int32_t width, std::int32_t height, std::int32_t channels)> SIZE_CHECK;

/// LoadImage with two looks at the size, from the one opening of the file:
/// - `fromHeader` as soon as the header is read (as ReadImageSize reads it),
///   before the rest of the file is read: for what the size alone refuses;
/// - `beforePixels` once the whole file is read and found able to hold that
///   many pixels (the checks of a file too short for its size are passed),
///   before anything of the image's size is allocated.
/// If either returns false, the load stops there and returns false with an
/// empty reason (the caller says why). A check may be empty. A header that
/// cannot be read is not shown to `fromHeader`; the load then fails with the
/// reason as above.
bool LoadImage(const char* fileName, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& fromHeader, const SIZE_CHECK& beforePixels);

/// Writes `image` (1 or 3 channels) in the format its name selects:
/// - a name ending in "ppm" always gets a raw colour map (P6, maximum value
///   255); a one-channel image then repeats its value in all three channels;
/// - a name ending in "pgm" always gets a raw grey map (P5); a three-channel
///   image is turned into its luma, round(0.299 R + 0.587 G + 0.114 B);
/// - a name ending in "pnm" gets P5 for one channel and P6 for three;
/// - "png": an 8-bit grey PNG for one channel, an 8-bit colour PNG for
///   three (lossless);
/// - "jpg", "jpeg": a grey JPEG for one channel, a colour JPEG for three,
///   at quality kJpegQuality with libjpeg's default settings (lossy).
/// The name is used unchanged. Returns true when the whole file was written;
/// false for an unsupported name or channel count, an empty view, or a file
/// that cannot be created or fully written (a partly written file is removed).
/// Throws std::bad_alloc when memory runs out, leaving no file behind.
bool SaveImage(const char* fileName, const TImagePointer<unsigned char>& image);

}  // namespace image

#endif
