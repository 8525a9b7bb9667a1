// libFuzzer target: the image loader on PNG files. The CRC of every chunk is
// mended first, so that mutations get past it to libpng's other checks and the
// decoder. What is checked for each input: fuzz::CheckImageLoader in
// FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string png = fuzz::WithPngCrcsMended(data, size);
  fuzz::CheckImageLoader(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), "png");
  return 0;
}
