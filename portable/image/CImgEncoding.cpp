// With view/LabelText.cpp (for its font), the only file that includes the
// CImg header: it is large and slow to compile. Reading is done by this program's own anymap reader and by libpng
// and libjpeg directly (PnmFile, PngFile, JpegFile); the library encodes.
//
// libpng and libjpeg print their messages on standard error, and libjpeg
// ends the program on an error: the hooks below silence both libraries and
// make an encoding error an exception, and the files are encoded in memory
// and written by OutputFile, so a failing file never reaches the libraries.

#include <cstdio>

extern "C" {
#include <jpeglib.h>
#include <png.h>
}

// Hooks between CImg and the two libraries. CImg creates libpng's structure
// and libjpeg's error manager itself, with the libraries' default handlers.
// The macros below make CImg call these functions instead; each calls the
// library function it stands for and installs quiet handlers.
namespace {

/// Thrown by the JPEG error handler while encoding (CImg's writer installs
/// no handler of its own).
struct CJpegFailure {};

void DiscardJpegMessage(j_common_ptr) {}
void DiscardJpegEmit(j_common_ptr, int) {}

[[noreturn]] void ThrowJpegFailure(j_common_ptr) { throw CJpegFailure(); }

jpeg_error_mgr* QuietJpegStdError(jpeg_error_mgr* errorManager) {
  jpeg_std_error(errorManager);
  errorManager->emit_message = DiscardJpegEmit;
  errorManager->output_message = DiscardJpegMessage;
  errorManager->error_exit = ThrowJpegFailure;
  return errorManager;
}

/// libpng's error handler must not return: this one jumps to the setjmp
/// that CImg placed, as libpng's default does after printing.
[[noreturn]] void JumpOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DiscardPngWarning(png_structp, png_const_charp) {}

png_structp QuietPngCreateWriteStruct(png_const_charp version, png_voidp, png_error_ptr,
                                      png_error_ptr) {
  return png_create_write_struct(version, nullptr, JumpOnPngError, DiscardPngWarning);
}

}  // namespace

#define jpeg_std_error QuietJpegStdError
#define png_create_write_struct QuietPngCreateWriteStruct

#define cimg_display 0
#define cimg_verbosity 0
#define cimg_no_system_calls
#define cimg_use_png
#define cimg_use_jpeg
#include <CImg.h>

#undef jpeg_std_error
#undef png_create_write_struct

#include "image/CImgEncoding.h"
#include "image/OutputFile.h"
#include "image/image.h"

#include <cmath>

namespace image {
namespace detail {

namespace {

typedef cimg_library::CImg<unsigned char> CPlanarImage;

// The library words a failed allocation with a buffer that it makes on its
// first use; should that first use be the report of an allocation that just
// failed, making the buffer fails too and the report waits on itself for
// ever. The buffer is made here, at start-up.
const bool kAllocationReportReady = (cimg_library::cimg::strbuffersize(0), true);

/// Interleaved to the library's planar (x, y, 0, c).
CPlanarImage ToPlanar(const TImagePointer<unsigned char>& image) {
  const int width = image.Width(), height = image.Height(), channels = image.PixelDimension();
  CPlanarImage planar(width, height, 1, channels);
  const unsigned char* sample = image.Data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) planar(x, y, 0, c) = *sample++;
  return planar;
}

template <class ENCODER>
bool Encode(const TImagePointer<unsigned char>& image, BYTES& bytes, ENCODER encode) {
  cimg_library::cimg::exception_mode(0);
  try {
    const CPlanarImage planar = ToPlanar(image);
    return EncodeInMemory([&](std::FILE* memory) { encode(planar, memory); }, bytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {  // CImgException and anything else
    return false;
  }
}

}  // namespace

bool EncodePng(const TImagePointer<unsigned char>& image, BYTES& bytes) {
  return Encode(image, bytes, [](const CPlanarImage& planar, std::FILE* memory) { planar.save_png(memory); });
}

bool EncodeJpeg(const TImagePointer<unsigned char>& image, BYTES& bytes) {
  return Encode(image, bytes, [](const CPlanarImage& planar, std::FILE* memory) {
    planar.save_jpeg(memory, kJpegQuality);
  });
}

void LumaOf(const TImagePointer<unsigned char>& colour, TImage<unsigned char>& grey) {
  cimg_library::cimg::exception_mode(0);
  const int width = colour.Width(), height = colour.Height();
  // The library's luma in [0, 1], scaled back to 8 bits.
  const cimg_library::CImg<float> yuv = ToPlanar(colour).get_RGBtoYUV();
  grey.Reset(width, height, 1, 0);
  unsigned char* out = grey.mData;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float luma = std::round(yuv(x, y, 0, 0) * 255.0f);
      *out++ = static_cast<unsigned char>(luma < 0 ? 0 : luma > 255 ? 255 : luma);
    }
}

}  // namespace detail
}  // namespace image
