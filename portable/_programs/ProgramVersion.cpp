#include "_programs/ProgramVersion.h"

#include <cstdio>
#include <ostream>

#include <jpeglib.h>
#include <oneapi/tbb/version.h>
#include <png.h>
#include <zlib.h>

const char* const kQuarrowVersion = "1.0";

namespace {

#define QUARROW_TEXT_OF(token) #token
#define QUARROW_TEXT(token) QUARROW_TEXT_OF(token)

/// CImg is a header: its version is the one the build read, which CMake
/// takes from the header (cimg_version, such as 321 for 3.2.1).
void PrintCImg(std::ostream& out) {
#ifdef QUARROW_CIMG_VERSION
  const int v = QUARROW_CIMG_VERSION;
  out << "CImg " << v / 100 << '.' << (v / 10) % 10 << '.' << v % 10 << '\n';
#else
  out << "CImg (version unknown)\n";
#endif
}

void PrintJpeg(std::ostream& out) {
#ifdef LIBJPEG_TURBO_VERSION
  out << "libjpeg-turbo " QUARROW_TEXT(LIBJPEG_TURBO_VERSION);
#else
  out << "libjpeg";
#endif
  out << " (libjpeg API " << JPEG_LIB_VERSION / 10 << '.' << JPEG_LIB_VERSION % 10 << ")\n";
}

}  // namespace

void PrintVersion(std::ostream& out, const char* program) {
  out << program << ' ' << kQuarrowVersion << '\n';
  PrintCImg(out);
  out << "libpng " << png_get_libpng_ver(nullptr) << '\n';
  PrintJpeg(out);
  out << "zlib " << zlibVersion() << '\n';
  out << "oneTBB " << TBB_runtime_version() << '\n';
}
