/*
 * Settles how many threads the parallel loops may use and keeps the task arena they run in. A
 * count set by the program wins over the default, which is worked out once from the environment or
 * the hardware. The arena is built on first use and replaced when the count has changed since.
 */
#include "common/Parallel.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace quarrow {

namespace {

std::atomic<int> gSetCount{0};

/// QUARROW_THREADS, else the hardware's thread count; read once.
int DefaultCount() {
  static const int count = [] {
    // hardware_concurrency may return 0 when the count is unknown.
    const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const char* text = std::getenv("QUARROW_THREADS");
    if (text == nullptr || *text == '\0') return hardware;
    char* end = nullptr;
    // strtol reports overflow through errno, which it does not clear on success.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 4096) {
      std::cerr << "QUARROW_THREADS=" << text << " is not a positive thread count; using " << hardware
                << " threads" << std::endl;
      return hardware;
    }
    return static_cast<int>(value);
  }();
  return count;
}

}  // namespace

int ThreadCount() {
  const int set = gSetCount.load(std::memory_order_relaxed);
  return set > 0 ? set : DefaultCount();
}

void SetThreadCount(int count) { gSetCount.store(count > 0 ? count : 0, std::memory_order_relaxed); }

namespace detail {

oneapi::tbb::task_arena& Arena() {
  static std::mutex mutex;
  static std::unique_ptr<oneapi::tbb::task_arena> arena;
  static int arenaCount = 0;
  const int count = ThreadCount();
  std::lock_guard<std::mutex> lock(mutex);
  // Replacing the arena destroys the old one, so a reference from an earlier call holds only until
  // then.
  if (!arena || arenaCount != count) {
    arena.reset(new oneapi::tbb::task_arena(count));
    arenaCount = count;
  }
  return *arena;
}

}  // namespace detail

}  // namespace quarrow
