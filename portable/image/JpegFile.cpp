#include "image/JpegFile.h"

#include "image/image.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <utility>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace image {
namespace detail {

namespace {

/// The decoding state that libjpeg's error manager sees. Every step that
/// calls libjpeg runs in a function of its own that sets the jump point and
/// holds nothing that a jump back could fail to destroy.
struct CJpegReading {
  jpeg_decompress_struct mInfo;
  jpeg_error_mgr mErrors;
  std::jmp_buf mJump;
  char mMessage[JMSG_LENGTH_MAX] = {};
  int mWarnings = 0;
  int mFirstWarning = 0;  // libjpeg's message code
  bool mCreated = false;

  ~CJpegReading() {
    if (mCreated) jpeg_destroy_decompress(&mInfo);
  }
};

CJpegReading& ReadingOf(j_common_ptr info) { return *static_cast<CJpegReading*>(info->client_data); }

[[noreturn]] void OnJpegError(j_common_ptr info) {
  CJpegReading& reading = ReadingOf(info);
  (*info->err->format_message)(info, reading.mMessage);
  std::longjmp(reading.mJump, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  CJpegReading& reading = ReadingOf(info);
  if (reading.mWarnings++ == 0) {
    reading.mFirstWarning = info->err->msg_code;
    (*info->err->format_message)(info, reading.mMessage);
  }
}

void DiscardJpegOutput(j_common_ptr) {}

/// Sets up the error manager and reads the headers up to the first scan.
bool ReadHeader(CJpegReading& reading, const BYTES& file) {
  reading.mInfo.err = jpeg_std_error(&reading.mErrors);
  reading.mErrors.error_exit = OnJpegError;
  reading.mErrors.emit_message = OnJpegMessage;
  reading.mErrors.output_message = DiscardJpegOutput;
  if (setjmp(reading.mJump)) return false;
  jpeg_create_decompress(&reading.mInfo);
  reading.mCreated = true;
  reading.mInfo.client_data = &reading;
  jpeg_mem_src(&reading.mInfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&reading.mInfo, TRUE);
  return reading.mWarnings == 0;
}

bool StartDecompress(CJpegReading& reading) {
  if (setjmp(reading.mJump)) return false;
  jpeg_start_decompress(&reading.mInfo);
  return reading.mWarnings == 0;
}

/// Reads the rows into `pixels`, stopping at the first warning.
bool ReadRows(CJpegReading& reading, unsigned char* pixels, std::size_t rowBytes) {
  if (setjmp(reading.mJump)) return false;
  jpeg_decompress_struct& info = reading.mInfo;
  while (info.output_scanline < info.output_height && reading.mWarnings == 0) {
    JSAMPROW row = pixels + std::size_t(info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (reading.mWarnings == 0) jpeg_finish_decompress(&info);
  return reading.mWarnings == 0;
}

/// Huffman coding spends at least one bit on every block's DC value, and
/// every minimum coded unit holds a block of each component: a file whose
/// data after the headers is shorter cannot hold the image, and is refused
/// before anything of the image's size is allocated.
bool DataCanHoldImage(const CJpegReading& reading, std::string& reason) {
  const jpeg_decompress_struct& info = reading.mInfo;
  const std::uint64_t width = info.image_width, height = info.image_height;
  const std::uint64_t dataLeft = info.src->bytes_in_buffer;
  const std::uint64_t unitWidth = 8 * std::uint64_t(info.max_h_samp_factor);
  const std::uint64_t unitHeight = 8 * std::uint64_t(info.max_v_samp_factor);
  const std::uint64_t units = ((width + unitWidth - 1) / unitWidth) * ((height + unitHeight - 1) / unitHeight);
  if (dataLeft * 8 >= units * std::uint64_t(info.num_components)) return true;
  reason = "truncated data: the header claims " + SizeText(width, height) + " pixels but only " +
           std::to_string(dataLeft) + " bytes of image data follow";
  return false;
}

std::string LibraryReason(const CJpegReading& reading) {
  return std::string("libjpeg: ") + (reading.mMessage[0] ? reading.mMessage : "unknown error");
}

/// The header checks that are this program's own: one or three components,
/// Huffman coding, and a size that fits.
bool CheckHeader(const CJpegReading& reading, CImageHeader& header, std::string& reason) {
  const jpeg_decompress_struct& info = reading.mInfo;
  if (info.num_components != 1 && info.num_components != 3) {
    reason = std::to_string(info.num_components) +
             " colour components (CMYK?): only grey and colour JPEG files are read";
    return false;
  }
  if (info.arith_code) {
    reason = "arithmetic coding: only Huffman-coded JPEG files are read";
    return false;
  }
  const std::uint64_t width = info.image_width, height = info.image_height;
  if (!CompressedImageSizeFits(width, height, reason)) return false;
  header.mWidth = static_cast<std::int32_t>(width);
  header.mHeight = static_cast<std::int32_t>(height);
  header.mChannels = info.num_components;
  return true;
}

}  // namespace

bool ReadJpegHeader(const BYTES& file, CImageHeader& header, std::string& reason) {
  CJpegReading reading;
  if (!ReadHeader(reading, file)) {
    // libjpeg's memory source warns of the end of the data, then feeds an
    // end-of-image marker.
    header.mCut = reading.mWarnings > 0 && reading.mFirstWarning == JWRN_JPEG_EOF;
    reason = LibraryReason(reading);
    return false;
  }
  return CheckHeader(reading, header, reason);
}

bool DecodeJpeg(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
                const SIZE_CHECK& beforePixels) {
  CJpegReading reading;
  CImageHeader header;
  if (!ReadHeader(reading, file)) {
    reason = LibraryReason(reading);
    return false;
  }
  if (!CheckHeader(reading, header, reason) || !DataCanHoldImage(reading, reason) ||
      !SizeAccepted(beforePixels, header.mWidth, header.mHeight, header.mChannels, reason))
    return false;
  if (!StartDecompress(reading)) {
    reason = LibraryReason(reading);
    return false;
  }
  const jpeg_decompress_struct& info = reading.mInfo;
  if (std::int64_t(info.output_width) != header.mWidth || std::int64_t(info.output_height) != header.mHeight ||
      info.output_components != header.mChannels) {
    reason = "a JPEG kind that is not read";
    return false;
  }
  TImage<unsigned char> loaded;
  loaded.Reset(header.mWidth, header.mHeight, header.mChannels, 0);
  if (!ReadRows(reading, loaded.mData, std::size_t(header.mWidth) * header.mChannels)) {
    reason = LibraryReason(reading);
    return false;
  }
  image = std::move(loaded);
  return true;
}

}  // namespace detail
}  // namespace image
