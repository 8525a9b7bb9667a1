#include "common/Parallel.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>

#include "common/Processors.h"

namespace {

/// The most threads the arena allows inside a loop of ParallelFor.
int ConcurrencySeenInALoop() {
  std::atomic<int> seen{0};
  quarrow::ParallelFor(1000, 1, [&](std::int64_t, std::int64_t) {
    const int here = oneapi::tbb::this_task_arena::max_concurrency();
    int before = seen.load();
    while (here > before && !seen.compare_exchange_weak(before, here)) {
    }
  });
  return seen.load();
}

/// Returns the thread count to its default when the test ends.
struct CDefaultThreadsAfter {
  ~CDefaultThreadsAfter() { quarrow::SetThreadCount(0); }
};

// A count set within the process takes effect at the next loop, in both
// directions, and never goes beyond the processors the process may use.
TEST(ParallelTest, TheThreadPoolFollowsTheCountSetWithinTheProcess) {
  CDefaultThreadsAfter restore;
  const int usable = quarrow::UsableProcessorCount();
  if (usable < 2) GTEST_SKIP() << "one processor: every loop runs on the calling thread";
  const int larger = std::min(usable, 4);
  for (int count : {2, larger, 2}) {
    SCOPED_TRACE(count);
    quarrow::SetThreadCount(count);
    EXPECT_EQ(quarrow::ThreadCount(), count);
    EXPECT_EQ(ConcurrencySeenInALoop(), count);
  }
  quarrow::SetThreadCount(quarrow::kMostThreads);
  EXPECT_EQ(quarrow::ThreadCount(), usable);
  EXPECT_EQ(ConcurrencySeenInALoop(), usable);
  if (larger == 2) GTEST_SKIP() << "fewer than 3 processors: a larger pool than 2 threads was not tried";
}

TEST(ParallelTest, OneThreadRunsTheWholeRangeOnTheCallingThread) {
  CDefaultThreadsAfter restore;
  quarrow::SetThreadCount(1);
  int calls = 0;
  std::int64_t begin = -1, end = -1;
  quarrow::ParallelFor(500, 1, [&](std::int64_t b, std::int64_t e) {
    ++calls;
    begin = b;
    end = e;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(begin, 0);
  EXPECT_EQ(end, 500);
}

}  // namespace
