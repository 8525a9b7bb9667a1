#include "MST/MST_RepeatableRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "MST/MST_RandomSource.h"

namespace {

std::vector<int> Draw(int count) {
  std::vector<int> numbers(count);
  for (int& n : numbers) n = RepeatableRandom();
  return numbers;
}

// The command line draws from rand() without seeding it: the sequence of
// srand(1). A long prefix covers many turns of the 31-word state.
TEST(RepeatableRandomTest, GivesTheSequenceOfRandAfterSeedOne) {
  const RANDOM_SOURCE source = RepeatableRandom;  // has rand's signature
  ResetRepeatableRandom();
  std::srand(1);
  for (int i = 0; i < 200000; ++i) {
    const int expected = std::rand();
    ASSERT_EQ(source(), expected) << "number " << i;
  }
}

TEST(RepeatableRandomTest, ResetStartsTheSequenceAgain) {
  ResetRepeatableRandom();
  const std::vector<int> first = Draw(100);
  Draw(12345);
  ResetRepeatableRandom();
  EXPECT_EQ(Draw(100), first);
}

// Builds on different threads draw from generators of their own: however
// their draws interleave, each thread sees the whole sequence from its start.
TEST(RepeatableRandomTest, EveryThreadHasItsOwnSequence) {
  ResetRepeatableRandom();
  const std::vector<int> expected = Draw(50000);
  Draw(7);  // this thread's position must not leak into the others
  std::vector<std::vector<int>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& numbers : drawn)
    threads.emplace_back([&numbers] {
      ResetRepeatableRandom();
      numbers = Draw(50000);
    });
  for (auto& thread : threads) thread.join();
  for (const auto& numbers : drawn) EXPECT_EQ(numbers, expected);
}

}  // namespace
