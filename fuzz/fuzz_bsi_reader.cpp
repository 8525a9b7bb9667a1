// libFuzzer target: the binary segment-index reader (.bsi).
// What is checked for each input: fuzz::CheckBsiReader in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckBsiReader(data, size);
  return 0;
}
