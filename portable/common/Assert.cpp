#include "common/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace quarrow {
namespace detail {

void AssertionFailed(const char* expression, const char* file, int line) {
  // Flush what the program has printed so far, so that the message follows it.
  std::fflush(stdout);
  std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expression, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace detail
}  // namespace quarrow
