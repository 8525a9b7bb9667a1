// libFuzzer target: the argument grammar, the output-pattern check and the step-command reader.
// What is checked for each input: fuzz::CheckCommandLine in FuzzChecks.h.

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckCommandLine(data, size);
  return 0;
}
