/*
 * Settles how many threads parallel loops use and keeps a task arena of that size. A count set by
 * the program sits in an atomic, where 0 stands for the default. The arena is built on first
 * request and compared with the current count on each later one, so a new count takes effect at
 * the next request.
 */
#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>

#include "common/NumberText.h"
#include "common/Processors.h"
#include "common/QuotedName.h"

namespace quarrow {

namespace {

std::atomic<int> gSetCount{0};

/// QUARROW_THREADS, else the processors the process may use; read once.
int DefaultCount() {
  // The initializer of a local static runs once even when threads race to it, so later changes to
  // the environment variable have no effect.
  static const int count = [] {
    const int usable = UsableProcessorCount();
    const char* text = std::getenv("QUARROW_THREADS");
    if (text == nullptr || *text == '\0') return usable;
    std::int32_t value = 0;
    if (!ReadWholeNumber(text, 1, kMostThreads, value)) {
      std::cerr << "QUARROW_THREADS=" << QuotedName(text) << " is not a thread count (a whole number from 1 to "
                << kMostThreads << "); using " << usable << " threads" << std::endl;
      return usable;
    }
    return static_cast<int>(value);
  }();
  return count;
}

}  // namespace

int ThreadCount() {
  const int set = gSetCount.load(std::memory_order_relaxed);
  // On 8 usable processors, a set count of 12 yields 8.
  return std::min(set > 0 ? set : DefaultCount(), static_cast<int>(UsableProcessorCount()));
}

void SetThreadCount(int count) { gSetCount.store(count > 0 ? count : 0, std::memory_order_relaxed); }

namespace detail {

oneapi::tbb::task_arena& Arena() {
  static std::mutex mutex;
  static std::unique_ptr<oneapi::tbb::task_arena> arena;
  static int arenaCount = 0;
  const int count = ThreadCount();
  // The lock keeps the arena and its recorded size in step when several threads ask at once.
  std::lock_guard<std::mutex> lock(mutex);
  if (!arena || arenaCount != count) {
    arena.reset(new oneapi::tbb::task_arena(count));
    arenaCount = count;
  }
  return *arena;
}

}  // namespace detail

}  // namespace quarrow
