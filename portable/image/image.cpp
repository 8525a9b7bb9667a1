// Reading and writing portable anymaps through CImg. This is the only file
// that includes the library's header: it is large and slow to compile.
//
// Only the library's anymap reader and writer are used, each on a file that
// this file opened itself. The library's generic loader is avoided on
// purpose: for names it does not recognise it hands the file to external
// converter programs, which makes the result depend on what else is installed.
//
// The anymap reader reports truncated pixel data only as a warning and keeps
// going, so LoadImage reads the header and checks the pixel data before it
// lets the library decode the file.

#define cimg_display 0
#define cimg_verbosity 0
#define cimg_no_system_calls
#include <CImg.h>

#include "image/image.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace image {
namespace {

typedef cimg_library::CImg<unsigned char> CPlanarImage;

struct CFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<std::FILE, CFileCloser> CFilePtr;

/// How SaveImage lays out a file, chosen by the name's extension.
enum SAVE_LAYOUT { save_refused, save_grey, save_colour, save_as_channels };

/// The extension: the text after the last dot, or null without a dot.
const char* Extension(const char* fileName) {
  const char* dot = std::strrchr(fileName, '.');
  return dot ? dot + 1 : nullptr;
}

bool HasAnymapExtension(const char* fileName) {
  const char* ext = Extension(fileName);
  return ext && (!strcasecmp(ext, "pgm") || !strcasecmp(ext, "ppm") || !strcasecmp(ext, "pnm"));
}

SAVE_LAYOUT SaveLayout_forName(const char* fileName) {
  const char* ext = Extension(fileName);
  if (!ext) return save_refused;
  if (!strcasecmp(ext, "ppm")) return save_colour;
  if (!strcasecmp(ext, "pgm")) return save_grey;
  if (!strcasecmp(ext, "pnm")) return save_as_channels;
  return save_refused;
}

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

/// Whether `fileName` names a regular file (not a device, pipe or directory).
bool IsRegularFile(const char* fileName) {
  struct stat info;
  return ::stat(fileName, &info) == 0 && S_ISREG(info.st_mode);
}

/// Writes `planar` to a file it creates; removes a partly written regular
/// file if anything fails (never a device such as /dev/full).
bool WriteAnymap(const char* fileName, const CPlanarImage& planar) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) return false;
  bool written = false;
  try {
    planar.save_pnm(file);
    written = std::fflush(file) == 0 && !std::ferror(file);
  } catch (const std::exception&) {
    written = false;
  }
  written = (std::fclose(file) == 0) && written;
  if (!written && IsRegularFile(fileName)) std::remove(fileName);
  return written;
}

}  // namespace

bool LoadImage(const char* fileName, TImage<unsigned char>& image) {
  if (!fileName || !HasAnymapExtension(fileName)) return false;
  cimg_library::cimg::exception_mode(0);
  try {
    CFilePtr file(std::fopen(fileName, "rb"));
    if (!file) return false;
    CPlanarImage planar;
    if (!ReadAnymap(file.get(), planar)) return false;
    file.reset();

    // Planar (x, y, z, c) to interleaved; only the slice z = 0 is kept.
    const int width = planar.width(), height = planar.height(), channels = planar.spectrum();
    TImage<unsigned char> loaded;
    loaded.Reset(width, height, channels, 0);
    unsigned char* sample = loaded.mData;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) *sample++ = planar(x, y, 0, c);
    image = std::move(loaded);
    return true;
  } catch (const cimg_library::CImgException&) {
    return false;
  } catch (const std::exception&) {  // std::bad_alloc among others
    return false;
  }
}

bool SaveImage(const char* fileName, const TImagePointer<unsigned char>& image) {
  if (!fileName || !image.Data() || image.Width() <= 0 || image.Height() <= 0) return false;
  const int channels = image.PixelDimension();
  if (channels != 1 && channels != 3) return false;
  const SAVE_LAYOUT layout = SaveLayout_forName(fileName);
  if (layout == save_refused) return false;
  cimg_library::cimg::exception_mode(0);
  try {
    const int width = image.Width(), height = image.Height();
    CPlanarImage planar(width, height, 1, channels);
    const unsigned char* sample = image.Data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) planar(x, y, 0, c) = *sample++;

    if (layout == save_colour && channels == 1) {
      CPlanarImage colour(width, height, 1, 3);
      cimg_forXYC(colour, x, y, c) colour(x, y, 0, c) = planar(x, y, 0, 0);
      planar.swap(colour);
    } else if (layout == save_grey && channels == 3) {
      // The library's luma in [0, 1], scaled back to 8 bits.
      const cimg_library::CImg<float> yuv = planar.get_RGBtoYUV();
      CPlanarImage grey(width, height, 1, 1);
      cimg_forXY(grey, x, y) {
        const float luma = std::round(yuv(x, y, 0, 0) * 255.0f);
        grey(x, y) = static_cast<unsigned char>(luma < 0 ? 0 : luma > 255 ? 255 : luma);
      }
      planar.swap(grey);
    }
    return WriteAnymap(fileName, planar);
  } catch (const cimg_library::CImgException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace image
