// libFuzzer target: the image loader on anymaps (PGM/PPM/PNM).
// What is checked for each input: fuzz::CheckImageLoader in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckImageLoader(data, size, "pnm");
  return 0;
}
