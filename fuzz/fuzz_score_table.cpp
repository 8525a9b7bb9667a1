// libFuzzer target: the per-image tables that the dataset summary reads.
// What is checked for each input: fuzz::CheckScoreTable in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckScoreTable(data, size);
  return 0;
}
