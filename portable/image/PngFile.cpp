#include "image/PngFile.h"

#include "common/QuotedName.h"
#include "image/image.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace image {
namespace detail {

namespace {

/// The reading state that libpng's callbacks see. Every step that calls
/// libpng runs in a function of its own that sets the jump point and holds
/// nothing that a jump back could fail to destroy.
struct CPngReading {
  const BYTES* mFile = nullptr;
  std::size_t mAt = 0;
  char mMessage[200] = {};
  png_structp mPng = nullptr;
  png_infop mInfo = nullptr;
  bool mRanOut = false;  // the bytes ended before libpng was done

  ~CPngReading() {
    if (mPng) png_destroy_read_struct(&mPng, mInfo ? &mInfo : nullptr, nullptr);
  }
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  CPngReading* reading = static_cast<CPngReading*>(png_get_error_ptr(png));
  std::strncpy(reading->mMessage, message, sizeof reading->mMessage - 1);
  png_longjmp(png, 1);
}

// Warnings are about what libpng ignored (an unusual ancillary chunk, data
// after the image); the image itself is whole.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  CPngReading* reading = static_cast<CPngReading*>(png_get_io_ptr(png));
  const BYTES& file = *reading->mFile;
  if (file.size() - reading->mAt < length) {
    reading->mRanOut = true;
    png_error(png, "the file ends early (truncated)");
  }
  std::memcpy(out, file.data() + reading->mAt, length);
  reading->mAt += length;
}

/// The most a single ancillary chunk (text, profile, ...) may make libpng
/// allocate, and the most such chunks it keeps: far above what an image's
/// metadata needs, far below what a hostile length would ask for.
constexpr png_alloc_size_t kMostChunkBytes = 16000000;
constexpr png_uint_32 kMostCachedChunks = 1000;

std::uint32_t BigEndianAt(const BYTES& file, std::size_t at) {
  return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 | std::uint32_t(file[at + 2]) << 8 |
         std::uint32_t(file[at + 3]);
}

/// Walks the chunks after the signature up to IEND: a chunk that declares
/// more data than the file has left is refused here, before libpng would
/// allocate for it. A chunk cut inside its length or type is left to
/// libpng, which reports it as it reads.
bool ChunksFitFile(const BYTES& file, std::string& reason) {
  const std::size_t signature = 8;
  std::size_t at = signature;
  while (file.size() >= at + 8) {
    const std::uint64_t length = BigEndianAt(file, at);
    const std::string type(reinterpret_cast<const char*>(file.data()) + at + 4, 4);
    const std::uint64_t left = file.size() - (at + 8);
    if (length > left) {
      reason = "the file ends early (truncated): its chunk " + quarrow::QuotedName(type) + " declares " +
               std::to_string(length) + " bytes of data, and " + std::to_string(left) + " are left";
      return false;
    }
    if (type == "IEND") return true;
    at += 12 + length;
  }
  return true;
}

/// Creates libpng's structures and reads up to the image data.
bool ReadInfo(CPngReading& reading) {
  reading.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnPngError, OnPngWarning);
  if (!reading.mPng) return false;
  reading.mInfo = png_create_info_struct(reading.mPng);
  if (!reading.mInfo) return false;
  if (setjmp(png_jmpbuf(reading.mPng))) return false;
  png_set_chunk_malloc_max(reading.mPng, kMostChunkBytes);
  png_set_chunk_cache_max(reading.mPng, kMostCachedChunks);
  // The image size is this program's own check (CheckHeader); libpng's
  // default limits stay as they are.
  png_set_user_limits(reading.mPng, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
  png_set_read_fn(reading.mPng, &reading, ReadFromMemory);
  png_set_crc_action(reading.mPng, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(reading.mPng, reading.mInfo);
  return true;
}

/// Asks for 8 bits per sample, palettes as colours, transparency as alpha
/// and interlaced rows put in place.
bool SetTransforms(CPngReading& reading) {
  if (setjmp(png_jmpbuf(reading.mPng))) return false;
  png_structp png = reading.mPng;
  const int colourType = png_get_color_type(png, reading.mInfo);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, reading.mInfo) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, reading.mInfo, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, reading.mInfo);
  return true;
}

/// Reads every row and the chunks up to the end of the file.
bool ReadRows(CPngReading& reading, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reading.mPng))) return false;
  png_read_image(reading.mPng, rows);
  png_read_end(reading.mPng, nullptr);
  return true;
}

std::string LibraryReason(const CPngReading& reading) {
  return reading.mMessage[0] ? std::string("libpng: ") + reading.mMessage
                             : std::string("libpng could not start");
}

/// The header checks that are this program's own: 8-bit samples at most,
/// and a size that fits.
bool CheckHeader(const CPngReading& reading, CImageHeader& header, std::string& reason) {
  const png_uint_32 width = png_get_image_width(reading.mPng, reading.mInfo);
  const png_uint_32 height = png_get_image_height(reading.mPng, reading.mInfo);
  const int depth = png_get_bit_depth(reading.mPng, reading.mInfo);
  const int colourType = png_get_color_type(reading.mPng, reading.mInfo);
  if (depth == 16) {
    reason = "16-bit samples: only PNG files of 1 to 8 bits per sample are read";
    return false;
  }
  if (!CompressedImageSizeFits(width, height, reason)) return false;
  header.mWidth = static_cast<std::int32_t>(width);
  header.mHeight = static_cast<std::int32_t>(height);
  header.mChannels = (colourType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  return true;
}

/// zlib's deflate turns one byte into at most 1032, so a file cannot hold the
/// rows of an image whose raw data is over 1032 times the file's size;
/// refusing it before decoding keeps a few bytes from making the reader
/// allocate for a large image.
bool FileCanHoldRows(const CPngReading& reading, std::string& reason) {
  const png_uint_32 width = png_get_image_width(reading.mPng, reading.mInfo);
  const png_uint_32 height = png_get_image_height(reading.mPng, reading.mInfo);
  const std::uint64_t bits = std::uint64_t(png_get_channels(reading.mPng, reading.mInfo)) *
                             png_get_bit_depth(reading.mPng, reading.mInfo);
  const std::uint64_t rawBytes = ((width * bits + 7) / 8 + 1) * height;
  if (rawBytes <= std::uint64_t(reading.mFile->size()) * 1032) return true;
  reason = "the header claims " + SizeText(width, height) + " pixels, more than the file's " +
           std::to_string(reading.mFile->size()) + " bytes can hold";
  return false;
}

/// Drops the alpha channel that every pixel has at 255; refuses an image in
/// which any pixel is not fully opaque, since no colour can stand for what
/// lies under it.
bool DropOpaqueAlpha(const std::vector<png_byte>& rows, std::int32_t width, std::int32_t height,
                     int channels, TImage<unsigned char>& image, std::string& reason) {
  const bool alpha = channels == 2 || channels == 4;
  const int kept = alpha ? channels - 1 : channels;
  TImage<unsigned char> loaded;
  loaded.Reset(width, height, kept, 0);
  const png_byte* in = rows.data();
  unsigned char* out = loaded.mData;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  for (std::size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < kept; ++c) *out++ = *in++;
    if (alpha && *in++ != 255) {
      reason = "transparent pixels: pixel (" + std::to_string(p % width) + ", " +
               std::to_string(p / width) + ") is not fully opaque";
      return false;
    }
  }
  image = std::move(loaded);
  return true;
}

}  // namespace

bool ReadPngHeader(const BYTES& file, CImageHeader& header, std::string& reason) {
  if (!ChunksFitFile(file, reason)) {
    header.mCut = true;
    return false;
  }
  CPngReading reading;
  reading.mFile = &file;
  if (!ReadInfo(reading)) {
    header.mCut = reading.mRanOut;
    reason = LibraryReason(reading);
    return false;
  }
  return CheckHeader(reading, header, reason);
}

bool DecodePng(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& beforePixels) {
  if (!ChunksFitFile(file, reason)) return false;
  CPngReading reading;
  reading.mFile = &file;
  CImageHeader header;
  if (!ReadInfo(reading)) {
    reason = LibraryReason(reading);
    return false;
  }
  if (!CheckHeader(reading, header, reason) || !FileCanHoldRows(reading, reason) ||
      !SizeAccepted(beforePixels, header.mWidth, header.mHeight, header.mChannels, reason))
    return false;
  if (!SetTransforms(reading)) {
    reason = LibraryReason(reading);
    return false;
  }
  const int channels = png_get_channels(reading.mPng, reading.mInfo);
  const std::size_t rowBytes = png_get_rowbytes(reading.mPng, reading.mInfo);
  if (png_get_bit_depth(reading.mPng, reading.mInfo) != 8 || channels < 1 || channels > 4 ||
      rowBytes != std::size_t(header.mWidth) * channels) {
    reason = "a PNG kind that is not read";
    return false;
  }
  std::vector<png_byte> pixels(rowBytes * std::size_t(header.mHeight));
  std::vector<png_bytep> rows(std::size_t(header.mHeight));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowBytes;
  if (!ReadRows(reading, rows.data())) {
    reason = LibraryReason(reading);
    return false;
  }
  return DropOpaqueAlpha(pixels, header.mWidth, header.mHeight, channels, image, reason);
}

}  // namespace detail
}  // namespace image
