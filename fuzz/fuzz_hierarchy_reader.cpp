// libFuzzer target: the hierarchy file reader (.qtree).
// What is checked for each input: fuzz::CheckHierarchyReader in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckHierarchyReader(data, size);
  return 0;
}
