#ifndef QUARROW_COMMON_PARALLEL_H
#define QUARROW_COMMON_PARALLEL_H

/// The worker threads of a process: how many, and loops that spread over
/// them. Results never depend on the thread count: every loop body works on
/// its own part of the index range and writes only what that part owns.

#include <cstdint>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace quarrow {

/// The most threads a count may ask for.
constexpr std::int32_t kMostThreads = 4096;

/// The number of threads the process's work may use, at least 1: the count
/// set by SetThreadCount, else the environment variable QUARROW_THREADS (a
/// whole number from 1 to kMostThreads; anything else is reported once on
/// standard error and ignored), else the processors the process may use
/// (UsableProcessorCount). Never more than those processors, whatever was
/// asked: a larger count works as that many. 1 means no extra threads.
int ThreadCount();

/// Sets the thread count for the rest of the process; 0 returns to the
/// default described above.
void SetThreadCount(int count);

namespace detail {
/// The arena of ThreadCount() threads that the loops run in.
oneapi::tbb::task_arena& Arena();
}  // namespace detail

/// Calls body(begin, end) on parts of [0, n) that together cover it once,
/// each part at least `grain` long (but the last), on up to ThreadCount()
/// threads; with one thread, or a range of one part, body(0, n) here.
template <class BODY>
void ParallelFor(std::int64_t n, std::int64_t grain, const BODY& body) {
  if (n <= 0) return;
  if (grain < 1) grain = 1;
  if (n <= grain || ThreadCount() == 1) {
    body(std::int64_t(0), n);
    return;
  }
  detail::Arena().execute([&] {
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::int64_t>(0, n, grain),
                              [&](const oneapi::tbb::blocked_range<std::int64_t>& range) {
                                body(range.begin(), range.end());
                              });
  });
}

}  // namespace quarrow

#endif
