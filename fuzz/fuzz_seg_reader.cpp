// libFuzzer target: the text segment-index reader (.seg).
// What is checked for each input: fuzz::CheckSegReader in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckSegReader(data, size);
  return 0;
}
