#ifndef QUARROW_TESTS_SUPPORT_SCRIPTEDRANDOM_H
#define QUARROW_TESTS_SUPPORT_SCRIPTEDRANDOM_H

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

/// A random source with rand's signature (&ScriptedRandom::Draw) that replays
/// the numbers a test scripted, in order, and counts the draws in `drawn`.
/// Drawing past the script fails the test and yields 0.
struct ScriptedRandom {
  inline static std::vector<int> numbers;
  inline static int drawn = 0;

  /// Replaces the script and starts counting the draws again.
  static void Script(const std::vector<int>& values) {
    numbers = values;
    drawn = 0;
  }
  static int Draw() {
    if (drawn >= static_cast<int>(numbers.size())) {
      ADD_FAILURE() << "random number " << drawn + 1 << " drawn, only " << numbers.size() << " scripted";
      ++drawn;
      return 0;
    }
    return numbers[drawn++];
  }
};

}  // namespace testsupport

#endif
