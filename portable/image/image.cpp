// Reading and writing image files through CImg. This is the only file that
// includes the library's header: it is large and slow to compile.
//
// Portable anymaps use the library's own reader and writer; PNG and JPEG use
// its libpng and libjpeg support (cimg_use_png, cimg_use_jpeg). Each reader
// is given a file that this file opened itself, never a name: for names it
// does not recognise, the library's generic loader hands the file to external
// converter programs, which would make the result depend on what else is
// installed (cimg_no_system_calls forbids that too).
//
// The library's readers are lenient where this program must not be:
// - the anymap reader reports truncated pixel data only as a warning and
//   keeps going, so LoadImage reads the header and checks the pixel data
//   before it lets the library decode the file;
// - its PNG reader frees neither its row buffers nor its info structure when
//   libpng fails part way, so the whole PNG file is checked first (chunks,
//   CRCs, the complete zlib stream and every row's filter type): a file that
//   passes gives libpng nothing to fail on;
// - its JPEG reader keeps whatever libjpeg returns for truncated or corrupt
//   data, where libjpeg only warns, and loses its row buffer where libjpeg
//   fails part way; so every JPEG file is first decoded once by libjpeg
//   alone, and any error or warning refuses it;
// - libpng and libjpeg print their messages on standard error, and libjpeg
//   ends the program on a write error: the hooks silence both libraries, and
//   PNG and JPEG files are encoded in memory and written by this file.

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
#include <png.h>
}
#include <zlib.h>

// Hooks between CImg and the two libraries. CImg creates libpng's structures
// and libjpeg's error manager itself, with the libraries' default handlers,
// which print on standard error (and, for libjpeg, end the program on an
// error). The macros below make CImg call these functions instead; each
// calls the library function it stands for and installs quiet handlers.
namespace {

/// libjpeg warnings since the counter was last reset; LoadImage refuses a
/// JPEG file that gave any. The program has one thread; thread_local keeps
/// the counter right should images ever be read on several.
thread_local int jpegWarningCount = 0;

/// Thrown by the JPEG error handler while encoding. CImg's reader installs
/// its own handler (a longjmp to its setjmp, then a CImgIOException), so
/// this one only serves the writer, which has none.
struct CJpegFailure {};

void CountJpegWarning(j_common_ptr cinfo, int messageLevel) {
  if (messageLevel < 0) {  // a warning; levels 0 and above are trace messages
    ++cinfo->err->num_warnings;
    ++jpegWarningCount;
  }
}

void DiscardJpegMessage(j_common_ptr) {}

[[noreturn]] void ThrowJpegFailure(j_common_ptr) { throw CJpegFailure(); }

jpeg_error_mgr* QuietJpegStdError(jpeg_error_mgr* errorManager) {
  jpeg_std_error(errorManager);
  errorManager->emit_message = CountJpegWarning;
  errorManager->output_message = DiscardJpegMessage;
  errorManager->error_exit = ThrowJpegFailure;
  return errorManager;
}

/// libpng's error handler must not return: this one jumps to the setjmp
/// that CImg placed, as libpng's default does after printing.
[[noreturn]] void JumpOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DiscardPngWarning(png_structp, png_const_charp) {}

png_structp QuietPngCreateReadStruct(png_const_charp version, png_voidp, png_error_ptr,
                                     png_error_ptr) {
  return png_create_read_struct(version, nullptr, JumpOnPngError, DiscardPngWarning);
}

png_structp QuietPngCreateWriteStruct(png_const_charp version, png_voidp, png_error_ptr,
                                      png_error_ptr) {
  return png_create_write_struct(version, nullptr, JumpOnPngError, DiscardPngWarning);
}

}  // namespace

#define jpeg_std_error QuietJpegStdError
#define png_create_read_struct QuietPngCreateReadStruct
#define png_create_write_struct QuietPngCreateWriteStruct

#define cimg_display 0
#define cimg_verbosity 0
#define cimg_no_system_calls
#define cimg_use_png
#define cimg_use_jpeg
#include <CImg.h>

#undef jpeg_std_error
#undef png_create_read_struct
#undef png_create_write_struct

#include "image/image.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace image {
namespace {

typedef cimg_library::CImg<unsigned char> CPlanarImage;
typedef std::vector<unsigned char> BYTES;

struct CFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<std::FILE, CFileCloser> CFilePtr;

/// The file formats, chosen by the name's extension.
enum IMAGE_FORMAT { format_none, format_pgm, format_ppm, format_pnm, format_png, format_jpeg };

/// The format named by the extension, the text after the last dot.
IMAGE_FORMAT FormatOfName(const char* fileName) {
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  if (!dot) return format_none;
  const char* ext = dot + 1;
  if (!strcasecmp(ext, "pgm")) return format_pgm;
  if (!strcasecmp(ext, "ppm")) return format_ppm;
  if (!strcasecmp(ext, "pnm")) return format_pnm;
  if (!strcasecmp(ext, "png")) return format_png;
  if (!strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg")) return format_jpeg;
  return format_none;
}

bool IsAnymapFormat(IMAGE_FORMAT format) {
  return format == format_pgm || format == format_ppm || format == format_pnm;
}

// ---------------------------------------------------------------- anymaps

/// What the header of an anymap says.
struct CAnymapHeader {
  unsigned kind = 0;  // the number after the magic "P"
  unsigned width = 0;
  unsigned height = 0;
  unsigned depth = 1;
  unsigned maxValue = 255;
  long dataOffset = 0;  // file position of the first pixel sample
};

/// Reads the header with exactly the stdio calls of the library's anymap
/// reader: the magic on the first line that is neither empty nor a comment,
/// the sizes on the next such line, the maximum value on the same line or the
/// next one, then one character. So the data offset found here is the one the
/// library reads from, and the sizes are the ones it will allocate.
bool ReadAnymapHeader(std::FILE* file, CAnymapHeader& header) {
  std::vector<char> item(16384, 0);
  int err;
  while ((err = std::fscanf(file, "%16383[^\n]", item.data())) != EOF && (item[0] == '#' || !err))
    std::fgetc(file);
  if (std::sscanf(item.data(), " P%u", &header.kind) != 1) return false;
  while ((err = std::fscanf(file, " %16383[^\n]", item.data())) != EOF && (item[0] == '#' || !err))
    std::fgetc(file);
  err = std::sscanf(item.data(), " %u %u %u %u", &header.width, &header.height, &header.depth,
                    &header.maxValue);
  if (err < 2) return false;
  if (header.kind != 1 && header.kind != 4) {
    const unsigned k = header.kind;
    if (err == 2 || (err == 3 && (k == 5 || k == 7 || k == 8 || k == 9))) {
      while ((err = std::fscanf(file, " %16383[^\n]", item.data())) != EOF &&
             (item[0] == '#' || !err))
        std::fgetc(file);
      std::sscanf(item.data(), "%u", &header.maxValue);  // the library keeps 255 if missing
    } else {
      header.maxValue = header.depth;
      header.depth = 1;
    }
  }
  std::fgetc(file);
  header.dataOffset = std::ftell(file);
  return header.dataOffset >= 0 && !std::ferror(file);
}

/// True when the file holds at least `count` bytes from `dataOffset` on.
bool RawSamplesPresent(std::FILE* file, long dataOffset, std::uint64_t count) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  return size >= dataOffset && static_cast<std::uint64_t>(size - dataOffset) >= count;
}

/// True when the next `count` items of a plain file are numbers from 0 to
/// maxValue. Items are delimited as the library's reader delimits them.
bool PlainSamplesPresent(std::FILE* file, std::uint64_t count, unsigned maxValue) {
  for (std::uint64_t i = 0; i < count; ++i) {
    long value;
    if (std::fscanf(file, "%ld", &value) != 1) return false;
    if (value < 0 || value > static_cast<long>(maxValue)) return false;
  }
  return true;
}

/// Reads and checks the file, then decodes it into `planar` with the library.
bool ReadAnymap(std::FILE* file, CPlanarImage& planar) {
  CAnymapHeader header;
  if (!ReadAnymapHeader(file, header)) return false;

  unsigned channels;
  bool plain;
  switch (header.kind) {
    case 2: channels = 1; plain = true; break;
    case 3: channels = 3; plain = true; break;
    case 5: channels = 1; plain = false; break;
    case 6: channels = 3; plain = false; break;
    default: return false;  // bitmaps, 3-D and floating-point variants
  }
  if (header.maxValue == 0 || header.maxValue > 255) return false;  // 16-bit samples
  if (header.width == 0 || header.height == 0 || header.depth == 0) return false;

  // The image must fit a TImage; checking this first also keeps the library
  // from allocating for sizes that the file cannot back.
  const std::uint64_t samplesPerSlice =
      std::uint64_t(header.width) * header.height * channels;
  if (samplesPerSlice > INT32_MAX) return false;
  const std::uint64_t samples = samplesPerSlice * header.depth;

  const bool present = plain ? PlainSamplesPresent(file, samples, header.maxValue)
                             : RawSamplesPresent(file, header.dataOffset, samples);
  if (!present) return false;

  std::clearerr(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  planar.load_pnm(file);
  return !std::ferror(file) && planar.width() == int(header.width) &&
         planar.height() == int(header.height) && planar.spectrum() == int(channels);
}


// ---------------------------------------------------------------- PNG

std::uint32_t BigEndian32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

/// What the IHDR chunk of a PNG file says, and what the file holds besides.
struct CPngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;  // 0 grey, 2 colour, 3 palette, 4 grey + alpha, 6 colour + alpha
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk
};

/// Bits per pixel in the file's rows; 0 for a combination the format does
/// not allow and for the 16-bit kinds, which are refused.
int PngBitsPerPixel(int colourType, int bitDepth) {
  const bool lowDepth = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
  switch (colourType) {
    case 0: return lowDepth ? bitDepth : 0;
    case 3: return lowDepth ? bitDepth : 0;
    case 2: return bitDepth == 8 ? 24 : 0;
    case 4: return bitDepth == 8 ? 16 : 0;
    case 6: return bitDepth == 8 ? 32 : 0;
    default: return 0;
  }
}

/// Reads the 13 bytes of an IHDR chunk; false for a kind that is not read
/// (see image.h) or more than kMaxCompressedImagePixels pixels.
bool ParsePngHeader(const unsigned char* body, CPngHeader& header) {
  header.width = BigEndian32(body);
  header.height = BigEndian32(body + 4);
  header.bitDepth = body[8];
  header.colourType = body[9];
  header.interlaced = body[12] == 1;
  if (body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
  if (header.width == 0 || header.height == 0 || header.width > PNG_USER_WIDTH_MAX ||
      header.height > PNG_USER_HEIGHT_MAX)
    return false;
  if (std::uint64_t(header.width) * header.height > std::uint64_t(kMaxCompressedImagePixels))
    return false;
  return PngBitsPerPixel(header.colourType, header.bitDepth) != 0;
}

/// The signature and the IHDR chunk, with its CRC, from the file's start.
bool ReadPngHeader(std::FILE* file, CPngHeader& header) {
  static const unsigned char start[16] = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  unsigned char bytes[33];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
  if (std::memcmp(bytes, start, sizeof start) != 0) return false;
  if (crc32(crc32(0L, Z_NULL, 0), bytes + 12, 17) != BigEndian32(bytes + 29)) return false;
  return ParsePngHeader(bytes + 16, header);
}

/// A run of rows of the image data: how many, and the bytes of each after
/// its filter-type byte.
struct CPngRows {
  std::uint64_t count;
  std::uint64_t bytes;
};

/// The rows the decompressed image data must hold: one run for a plain
/// image, one per non-empty Adam7 pass for an interlaced one.
std::vector<CPngRows> PngRowLayout(const CPngHeader& header) {
  const std::uint64_t bits = PngBitsPerPixel(header.colourType, header.bitDepth);
  std::vector<CPngRows> rows;
  auto add = [&](std::uint64_t width, std::uint64_t height) {
    if (width > 0 && height > 0) rows.push_back({height, (width * bits + 7) / 8});
  };
  if (!header.interlaced) {
    add(header.width, header.height);
    return rows;
  }
  // First column, first row, column step, row step of each pass.
  static const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& p : passes) {
    const std::uint64_t w = header.width > p[0] ? (header.width - p[0] + p[2] - 1) / p[2] : 0;
    const std::uint64_t h = header.height > p[1] ? (header.height - p[1] + p[3] - 1) / p[3] : 0;
    add(w, h);
  }
  return rows;
}

/// Follows the decompressed image data row by row and checks the filter
/// type that opens each row (0 to 4).
class CPngRowChecker {
 public:
  explicit CPngRowChecker(std::vector<CPngRows> rows) : mRows(std::move(rows)) {}

  /// False at a filter type above 4 and at data beyond the last row.
  bool Take(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      if (mRun == mRows.size()) return false;
      if (mLeftInRow == 0) {  // a row begins
        if (*data > 4) return false;
        ++data;
        --size;
        mLeftInRow = mRows[mRun].bytes;
      }
      const std::uint64_t n = std::min<std::uint64_t>(mLeftInRow, size);
      data += n;
      size -= n;
      mLeftInRow -= n;
      if (mLeftInRow == 0 && ++mRowInRun == mRows[mRun].count) {
        mRowInRun = 0;
        ++mRun;
      }
    }
    return true;
  }
  /// True once every row was seen whole.
  bool Complete() const { return mRun == mRows.size(); }

 private:
  std::vector<CPngRows> mRows;
  std::size_t mRun = 0;
  std::uint64_t mRowInRun = 0;
  std::uint64_t mLeftInRow = 0;  // 0 between rows
};

struct CZlibStream {
  z_stream mStream{};
  bool mOpen = false;
  CZlibStream() { mOpen = inflateInit(&mStream) == Z_OK; }
  ~CZlibStream() {
    if (mOpen) inflateEnd(&mStream);
  }
  CZlibStream(const CZlibStream&) = delete;
  CZlibStream& operator=(const CZlibStream&) = delete;
};

/// Decompresses the image data (the IDAT chunks' contents in order) and
/// checks that the zlib stream is whole and ends exactly after the last row.
bool PngImageDataComplete(const std::vector<std::pair<const unsigned char*, std::uint32_t>>& pieces,
                          const CPngHeader& header) {
  CZlibStream zlib;
  if (!zlib.mOpen) return false;
  z_stream& z = zlib.mStream;
  CPngRowChecker rows(PngRowLayout(header));
  BYTES out(1 << 16);
  bool ended = false;
  for (const auto& piece : pieces) {
    if (ended) {
      if (piece.second > 0) return false;  // data after the end of the stream
      continue;
    }
    z.next_in = const_cast<Bytef*>(piece.first);
    z.avail_in = piece.second;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
      if (!rows.Take(out.data(), out.size() - z.avail_out)) return false;
      if (result == Z_STREAM_END) {
        ended = true;
        if (z.avail_in > 0) return false;
        break;
      }
      if (result == Z_BUF_ERROR) break;  // all input of this piece used
    } while (z.avail_out == 0);
  }
  return ended && rows.Complete();
}

/// Checks a whole PNG file before libpng sees it: the signature; chunks that
/// fit the file, each with a letter type and its CRC; IHDR first with a kind
/// that is read (see image.h) and at most kMaxCompressedImagePixels pixels;
/// PLTE and tRNS where the kind allows them and before the image data; no
/// other critical chunk; one unbroken run of IDAT chunks whose data is
/// complete; IEND. Bytes after IEND are ignored, as libpng ignores them.
bool CheckPngFile(const BYTES& file, CPngHeader& header) {
  static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) return false;

  std::vector<std::pair<const unsigned char*, std::uint32_t>> imageData;
  bool seenHeader = false, seenPalette = false, seenData = false, dataEnded = false;
  std::uint32_t paletteEntries = 0;
  std::size_t at = 8;
  for (;;) {
    if (file.size() - at < 12) return false;  // a chunk needs length, type and CRC
    const std::uint32_t length = BigEndian32(&file[at]);
    if (length > 0x7fffffffu || file.size() - at - 12 < length) return false;
    const unsigned char* type = &file[at + 4];
    const unsigned char* body = type + 4;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    if (crc32(crc32(0L, Z_NULL, 0), type, length + 4) != BigEndian32(body + length)) return false;
    at += 12 + std::size_t(length);
    const std::string name(reinterpret_cast<const char*>(type), 4);

    if (!seenHeader) {
      if (name != "IHDR" || length != 13 || !ParsePngHeader(body, header)) return false;
      seenHeader = true;
      continue;
    }
    if (name == "IDAT") {
      if (dataEnded || (header.colourType == 3 && !seenPalette)) return false;
      seenData = true;
      imageData.push_back({body, length});
      continue;
    }
    if (seenData) dataEnded = true;
    if (name == "IEND") break;
    if (name == "PLTE") {
      const bool allowed = header.colourType == 2 || header.colourType == 3 || header.colourType == 6;
      paletteEntries = length / 3;
      if (!allowed || seenPalette || seenData || length % 3 != 0 || paletteEntries == 0 ||
          paletteEntries > 256 || (header.colourType == 3 && paletteEntries > (1u << header.bitDepth)))
        return false;
      seenPalette = true;
    } else if (name == "tRNS") {
      const bool fits = header.colourType == 0   ? length == 2
                        : header.colourType == 2 ? length == 6
                        : header.colourType == 3 ? seenPalette && length >= 1 && length <= paletteEntries
                                                 : false;
      if (!fits || seenData || header.transparency) return false;
      header.transparency = true;
    } else if (name == "IHDR" || (type[0] >= 'A' && type[0] <= 'Z')) {
      return false;  // a second header, or a critical chunk that is not known
    }
  }
  return seenData && PngImageDataComplete(imageData, header);
}

/// Decodes a checked PNG file with the library: 1 to 4 channels (grey, grey
/// and alpha, colour, colour and alpha).
bool ReadPng(BYTES& file, CPlanarImage& planar) {
  CPngHeader header;
  if (!CheckPngFile(file, header)) return false;
  CFilePtr memory(fmemopen(file.data(), file.size(), "rb"));
  if (!memory) return false;
  planar.load_png(memory.get());
  const bool grey = header.colourType == 0 || header.colourType == 4;
  const bool alpha = header.colourType == 4 || header.colourType == 6 || header.transparency;
  const int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
  return planar.width() == int(header.width) && planar.height() == int(header.height) &&
         planar.depth() == 1 && planar.spectrum() == channels;
}

// ---------------------------------------------------------------- JPEG

/// What the frame header (SOF marker) of a JPEG file says.
struct CJpegHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;
  std::uint64_t mcuCount = 0;  // minimum coded units of an interleaved scan
  long dataOffset = 0;         // file position after the frame header
};

/// Walks the marker segments from SOI to the first frame header and reads
/// it, seeking past every other segment. False for a file that is not a
/// JPEG, ends or breaks before a frame header, or whose frame is not
/// Huffman-coded baseline, extended or progressive (SOF0 to SOF2) with 8-bit
/// samples, one or three components with sampling factors 1 to 4, a height
/// given here (not later by DNL), and at most kMaxCompressedImagePixels
/// pixels. The library then decodes what follows.
bool ReadJpegFrameHeader(std::FILE* file, CJpegHeader& header) {
  unsigned char soi[2];
  if (std::fread(soi, 1, 2, file) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  for (;;) {
    if (std::fgetc(file) != 0xFF) return false;
    int marker;
    while ((marker = std::fgetc(file)) == 0xFF) {}  // fill bytes
    if (marker == EOF) return false;
    // Markers without a segment cannot come before the frame header.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return false;
    unsigned char size[2];
    if (std::fread(size, 1, 2, file) != 2) return false;
    const long length = long(size[0]) << 8 | size[1];
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (!frame) {
      if (std::fseek(file, length - 2, SEEK_CUR) != 0) return false;
      continue;
    }
    if (marker > 0xC2 || length < 8) return false;  // lossless, hierarchical, arithmetic
    std::vector<unsigned char> s(static_cast<std::size_t>(length - 2));
    if (std::fread(s.data(), 1, s.size(), file) != s.size()) return false;
    header.height = std::uint32_t(s[1]) << 8 | s[2];
    header.width = std::uint32_t(s[3]) << 8 | s[4];
    header.components = s[5];
    if (s[0] != 8 || header.width == 0 || header.height == 0) return false;
    if (header.components != 1 && header.components != 3) return false;
    if (s.size() < 6 + 3 * std::size_t(header.components)) return false;
    if (std::uint64_t(header.width) * header.height > std::uint64_t(kMaxCompressedImagePixels))
      return false;
    std::uint32_t hMax = 1, vMax = 1;
    for (int c = 0; c < header.components; ++c) {
      const std::uint32_t h = s[7 + 3 * c] >> 4, v = s[7 + 3 * c] & 15;
      if (h < 1 || h > 4 || v < 1 || v > 4) return false;
      hMax = std::max(hMax, h);
      vMax = std::max(vMax, v);
    }
    header.mcuCount = std::uint64_t((header.width + 8 * hMax - 1) / (8 * hMax)) *
                      ((header.height + 8 * vMax - 1) / (8 * vMax));
    header.dataOffset = std::ftell(file);
    return header.dataOffset > 0;
  }
}

/// libjpeg's state for JpegDecodesCleanly, owned by its caller so that the
/// function's own frame holds nothing that a longjmp could skip.
struct CJpegCheck {
  jpeg_decompress_struct mInfo;
  jpeg_error_mgr mErrors;
  std::jmp_buf mJump;
  int mWarnings;
};

[[noreturn]] void JumpOnJpegError(j_common_ptr cinfo) {
  std::longjmp(static_cast<CJpegCheck*>(cinfo->client_data)->mJump, 1);
}

void CountCheckWarning(j_common_ptr cinfo, int messageLevel) {
  if (messageLevel < 0) ++static_cast<CJpegCheck*>(cinfo->client_data)->mWarnings;
}

/// Decodes the whole file once with libjpeg alone, one row at a time into a
/// row that libjpeg allocates itself, and tells whether it went through
/// without an error or a warning. CImg's reader is given only files that
/// pass: when libjpeg fails part way through its decoding, it jumps back
/// over its own row buffer and loses it.
bool JpegDecodesCleanly(std::FILE* file, CJpegCheck& check) {
  check.mInfo.err = jpeg_std_error(&check.mErrors);
  check.mErrors.error_exit = JumpOnJpegError;
  check.mErrors.emit_message = CountCheckWarning;
  check.mErrors.output_message = DiscardJpegMessage;
  check.mWarnings = 0;
  check.mInfo.client_data = &check;  // kept by jpeg_create_decompress
  if (setjmp(check.mJump)) {
    jpeg_destroy_decompress(&check.mInfo);
    return false;
  }
  jpeg_create_decompress(&check.mInfo);
  jpeg_stdio_src(&check.mInfo, file);
  jpeg_read_header(&check.mInfo, TRUE);
  jpeg_start_decompress(&check.mInfo);
  JSAMPARRAY row = (*check.mInfo.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&check.mInfo), JPOOL_IMAGE,
      check.mInfo.output_width * check.mInfo.output_components, 1);
  while (check.mInfo.output_scanline < check.mInfo.output_height && check.mWarnings == 0)
    jpeg_read_scanlines(&check.mInfo, row, 1);
  if (check.mWarnings == 0) jpeg_finish_decompress(&check.mInfo);
  jpeg_destroy_decompress(&check.mInfo);
  return check.mWarnings == 0;
}

/// Decodes a JPEG file with the library; false if libjpeg failed or warned.
///
/// Before that, the size the frame header claims must be one the file can
/// back, so that a few bytes cannot make the library allocate for a large
/// image: Huffman coding spends at least one bit on every block's DC value,
/// and every minimum coded unit holds a block of each component. Then the
/// file must decode cleanly (JpegDecodesCleanly).
bool ReadJpeg(BYTES& file, CPlanarImage& planar) {
  CJpegHeader header;
  {
    CFilePtr memory(fmemopen(file.data(), file.size(), "rb"));
    if (!memory || !ReadJpegFrameHeader(memory.get(), header)) return false;
  }
  const std::uint64_t dataBits = (file.size() - std::uint64_t(header.dataOffset)) * 8;
  if (dataBits < header.mcuCount * std::uint64_t(header.components)) return false;
  {
    CFilePtr memory(fmemopen(file.data(), file.size(), "rb"));
    std::unique_ptr<CJpegCheck> check(new CJpegCheck());
    if (!memory || !JpegDecodesCleanly(memory.get(), *check)) return false;
  }
  CFilePtr memory(fmemopen(file.data(), file.size(), "rb"));
  if (!memory) return false;
  jpegWarningCount = 0;
  planar.load_jpeg(memory.get());
  return jpegWarningCount == 0 && planar.width() == int(header.width) &&
         planar.height() == int(header.height) && planar.depth() == 1 &&
         planar.spectrum() == header.components;
}

// ---------------------------------------------------------------- files

/// Reads the whole file; false if it cannot be opened or read (a folder).
bool ReadWholeFile(const char* fileName, BYTES& bytes) {
  CFilePtr file(std::fopen(fileName, "rb"));
  if (!file) return false;
  bytes.clear();
  unsigned char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return !std::ferror(file.get());
}

/// Whether `fileName` names a regular file (not a device, pipe or directory).
bool IsRegularFile(const char* fileName) {
  struct stat info;
  return ::stat(fileName, &info) == 0 && S_ISREG(info.st_mode);
}


/// Creates the file, lets `write` fill it (true when it wrote everything),
/// and closes it; removes a partly written regular file if anything fails
/// (never a device such as /dev/full).
template <class WRITER>
bool WriteFileWith(const char* fileName, WRITER write) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) return false;
  bool written = false;
  try {
    written = write(file) && std::fflush(file) == 0 && !std::ferror(file);
  } catch (...) {
    written = false;
  }
  written = (std::fclose(file) == 0) && written;
  if (!written && IsRegularFile(fileName)) std::remove(fileName);
  return written;
}

/// Lets `encode` write into memory and returns the bytes. PNG and JPEG are
/// encoded this way so that a failing file never reaches the libraries:
/// libjpeg's writer has no way back from a write error.
template <class ENCODER>
bool EncodeInMemory(ENCODER encode, BYTES& bytes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return false;
  bool encoded = false;
  try {
    encode(memory);
    encoded = std::fflush(memory) == 0 && !std::ferror(memory);
  } catch (...) {
    encoded = false;
  }
  encoded = std::fclose(memory) == 0 && encoded;  // buffer and size are final now
  std::unique_ptr<char, void (*)(void*)> owned(buffer, std::free);
  if (encoded) bytes.assign(buffer, buffer + size);
  return encoded;
}

/// Planar (x, y, z, c) to interleaved; only the slice z = 0 is kept. A last
/// channel of alpha (2 or 4 channels) is dropped when every pixel is fully
/// opaque; otherwise the image is refused.
bool CopyToInterleaved(const CPlanarImage& planar, TImage<unsigned char>& image) {
  const int width = planar.width(), height = planar.height();
  int channels = planar.spectrum();
  if (width <= 0 || height <= 0) return false;
  if (channels == 2 || channels == 4) {
    --channels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (planar(x, y, 0, channels) != 255) return false;
  } else if (channels != 1 && channels != 3) {
    return false;
  }
  TImage<unsigned char> loaded;
  loaded.Reset(width, height, channels, 0);
  unsigned char* sample = loaded.mData;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) *sample++ = planar(x, y, 0, c);
  image = std::move(loaded);
  return true;
}

}  // namespace

bool IsSupportedImageName(const char* fileName) { return FormatOfName(fileName) != format_none; }

bool ReadImageSize(const char* fileName, std::int32_t& width, std::int32_t& height,
                   std::int32_t& channels) {
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  try {
    CFilePtr file(std::fopen(fileName, "rb"));
    if (!file) return false;
    std::uint64_t w = 0, h = 0;
    int c = 0;
    if (IsAnymapFormat(format)) {
      CAnymapHeader header;
      if (!ReadAnymapHeader(file.get(), header)) return false;
      if (header.kind == 2 || header.kind == 5) c = 1;
      else if (header.kind == 3 || header.kind == 6) c = 3;
      else return false;
      if (header.maxValue == 0 || header.maxValue > 255 || header.depth == 0) return false;
      w = header.width;
      h = header.height;
    } else if (format == format_png) {
      CPngHeader header;
      if (!ReadPngHeader(file.get(), header)) return false;
      w = header.width;
      h = header.height;
      c = (header.colourType == 0 || header.colourType == 4) ? 1 : 3;
    } else {
      CJpegHeader header;
      if (!ReadJpegFrameHeader(file.get(), header)) return false;
      w = header.width;
      h = header.height;
      c = header.components;
    }
    if (w == 0 || h == 0 || w * h * c > INT32_MAX) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    channels = c;
    return true;
  } catch (...) {
    return false;
  }
}

bool LoadImage(const char* fileName, TImage<unsigned char>& image) {
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  cimg_library::cimg::exception_mode(0);
  try {
    CPlanarImage planar;
    if (IsAnymapFormat(format)) {
      CFilePtr file(std::fopen(fileName, "rb"));
      if (!file) return false;
      if (!ReadAnymap(file.get(), planar)) return false;
    } else {
      BYTES bytes;
      if (!ReadWholeFile(fileName, bytes)) return false;
      const bool read = format == format_png ? ReadPng(bytes, planar) : ReadJpeg(bytes, planar);
      if (!read) return false;
    }
    return CopyToInterleaved(planar, image);
  } catch (...) {  // CImgException, std::bad_alloc and anything else
    return false;
  }
}

bool SaveImage(const char* fileName, const TImagePointer<unsigned char>& image) {
  if (!fileName || !image.Data() || image.Width() <= 0 || image.Height() <= 0) return false;
  const int channels = image.PixelDimension();
  if (channels != 1 && channels != 3) return false;
  const IMAGE_FORMAT format = FormatOfName(fileName);
  if (format == format_none) return false;
  const int width = image.Width(), height = image.Height();
  // Raw anymaps whose channels match the file kind are the interleaved bytes
  // behind the header the image library writes for 8-bit data; they are
  // written straight from the buffer. A grey image under a ".ppm" name has
  // its value repeated in three channels.
  const bool greyMap = format == format_pgm || (format == format_pnm && channels == 1);
  if (IsAnymapFormat(format) && !(greyMap && channels == 3)) {
    const int fileChannels = greyMap ? 1 : 3;
    try {
      return WriteFileWith(fileName, [&](std::FILE* file) {
        if (std::fprintf(file, "P%c\n%u %u\n255\n", fileChannels == 1 ? '5' : '6', unsigned(width),
                         unsigned(height)) < 0) {
          return false;
        }
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        if (fileChannels == channels) {
          return std::fwrite(image.Data(), 1, pixels * channels, file) == pixels * channels;
        }
        BYTES row(std::size_t(width) * 3);
        const unsigned char* grey = image.Data();
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x, ++grey) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = *grey;
          if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
        }
        return true;
      });
    } catch (...) {  // std::bad_alloc
      return false;
    }
  }
  cimg_library::cimg::exception_mode(0);
  try {
    CPlanarImage planar(width, height, 1, channels);
    const unsigned char* sample = image.Data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) planar(x, y, 0, c) = *sample++;

    if (format == format_png || format == format_jpeg) {
      BYTES bytes;
      const bool encoded = EncodeInMemory(
          [&](std::FILE* memory) {
            if (format == format_png)
              planar.save_png(memory);
            else
              planar.save_jpeg(memory, kJpegQuality);
          },
          bytes);
      return encoded && WriteFileWith(fileName, [&](std::FILE* file) {
               return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
             });
    }

    if (format == format_ppm && channels == 1) {
      CPlanarImage colour(width, height, 1, 3);
      cimg_forXYC(colour, x, y, c) colour(x, y, 0, c) = planar(x, y, 0, 0);
      planar.swap(colour);
    } else if (format == format_pgm && channels == 3) {
      // The library's luma in [0, 1], scaled back to 8 bits.
      const cimg_library::CImg<float> yuv = planar.get_RGBtoYUV();
      CPlanarImage grey(width, height, 1, 1);
      cimg_forXY(grey, x, y) {
        const float luma = std::round(yuv(x, y, 0, 0) * 255.0f);
        grey(x, y) = static_cast<unsigned char>(luma < 0 ? 0 : luma > 255 ? 255 : luma);
      }
      planar.swap(grey);
    }
    return WriteFileWith(fileName, [&](std::FILE* file) {
      planar.save_pnm(file);
      return true;
    });
  } catch (...) {  // CImgException, std::bad_alloc and anything else
    return false;
  }
}

}  // namespace image
