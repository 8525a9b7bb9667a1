// The one entry to image files: the name's extension picks the format, and
// PnmFile, PngFile and JpegFile read it; CImgEncoding and PnmFile write.
// Every input is read from a regular file opened once, whole, into memory
// (its header first when the caller looks at the size before the pixels).

#include "image/image.h"

#include "common/InputFile.h"
#include "image/CImgEncoding.h"
#include "image/ImageFormat.h"
#include "image/JpegFile.h"
#include "image/OutputFile.h"
#include "image/PngFile.h"
#include "image/PnmFile.h"

#include <cstdio>
#include <memory>
#include <new>

namespace image {

using namespace detail;

namespace {

/// The bytes read first for the header; more when the header goes on.
const std::size_t kHeaderBytes = 1 << 16;

const char* const kUnknownExtension =
    "the name does not end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg";

/// Closes the file when it goes.
struct CFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<std::FILE, CFileCloser> FILE_HANDLE;

/// Reads the start of the file into `start`, longer and longer until it
/// holds the header (or is the whole file), and reads the header from it.
bool ReadHeaderFrom(std::FILE* file, IMAGE_FORMAT format, BYTES& start, CImageHeader& header,
                    std::string& reason) {
  for (std::size_t limit = kHeaderBytes;; limit *= 2) {
    if (!quarrow::ReadFromFile(file, start, limit, reason)) return false;
    header = CImageHeader();
    bool read = false;
    if (IsAnymapFormat(format)) read = ReadPnmHeader(start, header, reason);
    else if (format == format_png) read = ReadPngHeader(start, header, reason);
    else read = ReadJpegHeader(start, header, reason);
    const bool whole = start.size() < limit;
    if (read || !header.mCut || whole) return read;
  }
}

}  // namespace

bool IsSupportedImageName(const char* fileName) { return FormatOfName(fileName) != format_none; }

bool ReadImageSize(const char* fileName, std::int32_t& width, std::int32_t& height,
                   std::int32_t& channels) {
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  std::string reason;
  const FILE_HANDLE file(quarrow::OpenRegularFile(fileName, reason));
  if (!file) return false;
  try {
    BYTES start;
    CImageHeader header;
    if (!ReadHeaderFrom(file.get(), format, start, header, reason)) return false;
    width = header.mWidth;
    height = header.mHeight;
    channels = header.mChannels;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LoadImage(const char* fileName, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& fromHeader, const SIZE_CHECK& beforePixels) {
  reason.clear();
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) {
    reason = kUnknownExtension;
    return false;
  }
  const FILE_HANDLE file(quarrow::OpenRegularFile(fileName, reason));
  if (!file) return false;
  try {
    BYTES bytes;
    if (fromHeader) {
      CImageHeader header;
      std::string headerReason;
      if (ReadHeaderFrom(file.get(), format, bytes, header, headerReason) &&
          !fromHeader(header.mWidth, header.mHeight, header.mChannels))
        return false;
    }
    // The rest of the file after what the header took.
    if (!quarrow::ReadFromFile(file.get(), bytes, bytes.max_size(), reason)) return false;
    if (IsAnymapFormat(format)) return DecodePnm(bytes, image, reason, beforePixels);
    if (format == format_png) return DecodePng(bytes, image, reason, beforePixels);
    return DecodeJpeg(bytes, image, reason, beforePixels);
  } catch (const std::bad_alloc&) {
    reason = "not enough memory";
    return false;
  }
}

bool LoadImage(const char* fileName, TImage<unsigned char>& image, std::string& reason) {
  return LoadImage(fileName, image, reason, SIZE_CHECK(), SIZE_CHECK());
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
  } catch (const std::bad_alloc&) {
    throw;  // the file is gone already; the caller says that memory ran out
  } catch (...) {
    return false;
  }
}

}  // namespace image
