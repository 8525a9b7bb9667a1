// The one entry to image files: the name's extension picks the format, and
// PnmFile, PngFile and JpegFile read it; CImgEncoding and PnmFile write.
// Every input is read from a regular file opened once, whole, into memory.

#include "image/image.h"

#include "common/InputFile.h"
#include "image/CImgEncoding.h"
#include "image/ImageFormat.h"
#include "image/JpegFile.h"
#include "image/OutputFile.h"
#include "image/PngFile.h"
#include "image/PnmFile.h"

#include <new>

namespace image {

using namespace detail;

namespace {

/// The bytes ReadImageSize reads first; more when the header goes on.
const std::size_t kHeaderBytes = 1 << 16;

const char* const kUnknownExtension =
    "the name does not end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg";

/// Reads the file named `fileName` whole and lets `read` look at it, with
/// the format its extension names; the reason when anything fails.
template <class READER>
bool ReadWith(const char* fileName, std::string& reason, READER read) {
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) {
    reason = kUnknownExtension;
    return false;
  }
  try {
    BYTES file;
    if (!quarrow::ReadRegularFile(fileName, file, reason)) return false;
    return read(format, file);
  } catch (const std::bad_alloc&) {
    reason = "not enough memory";
    return false;
  }
}

}  // namespace

bool IsSupportedImageName(const char* fileName) { return FormatOfName(fileName) != format_none; }

bool ReadImageSize(const char* fileName, std::int32_t& width, std::int32_t& height,
                   std::int32_t& channels) {
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  std::string reason;
  std::FILE* file = quarrow::OpenRegularFile(fileName, reason);
  if (file == nullptr) return false;
  // The start of the file, longer and longer until it holds the header (or
  // is the whole file).
  bool read = false;
  try {
    BYTES start;
    CImageHeader header;
    for (std::size_t limit = kHeaderBytes;; limit *= 2) {
      if (!quarrow::ReadFromFile(file, start, limit, reason)) {
        read = false;
        break;
      }
      header = CImageHeader();
      if (IsAnymapFormat(format)) read = ReadPnmHeader(start, header, reason);
      else if (format == format_png) read = ReadPngHeader(start, header, reason);
      else read = ReadJpegHeader(start, header, reason);
      const bool whole = start.size() < limit;
      if (!header.mCut || whole) break;
    }
    if (read) {
      width = header.mWidth;
      height = header.mHeight;
      channels = header.mChannels;
    }
  } catch (const std::bad_alloc&) {
    read = false;
  }
  std::fclose(file);
  return read;
}

bool LoadImage(const char* fileName, TImage<unsigned char>& image, std::string& reason) {
  reason.clear();
  return ReadWith(fileName, reason, [&](IMAGE_FORMAT format, const BYTES& file) {
    if (IsAnymapFormat(format)) return DecodePnm(file, image, reason);
    if (format == format_png) return DecodePng(file, image, reason);
    return DecodeJpeg(file, image, reason);
  });
}

bool LoadImage(const char* fileName, TImage<unsigned char>& image) {
  std::string reason;
  return LoadImage(fileName, image, reason);
}

bool SaveImage(const char* fileName, const TImagePointer<unsigned char>& image) {
  if (!fileName || !image.Data() || image.Width() <= 0 || image.Height() <= 0) return false;
  const int channels = image.PixelDimension();
  if (channels != 1 && channels != 3) return false;
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  try {
    if (IsAnymapFormat(format)) {
      // A name ending in "ppm" always gets a colour map, one in "pgm" a grey
      // map; "pnm" follows the image.
      const bool grey = format == format_pgm || (format == format_pnm && channels == 1);
      if (grey && channels == 3) {
        TImage<unsigned char> luma;
        LumaOf(image, luma);
        return WriteRawPnm(fileName, luma, true);
      }
      return WriteRawPnm(fileName, image, grey);
    }
    BYTES bytes;
    const bool encoded = format == format_png ? EncodePng(image, bytes) : EncodeJpeg(image, bytes);
    return encoded && WriteBytes(fileName, bytes);
  } catch (...) {  // std::bad_alloc
    return false;
  }
}

}  // namespace image
