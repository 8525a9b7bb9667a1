// libFuzzer target: the image loader on JPEG files.
// What is checked for each input: fuzz::CheckImageLoader in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckImageLoader(data, size, "jpg");
  return 0;
}
