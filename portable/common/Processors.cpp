/*
 * Finds how many processors the process may use from two separate limits: the scheduler's affinity
 * mask and the processor time its control groups grant. The smaller one wins, and a quota of 0
 * means that no group limits the time. The combined result is kept after the first call, so later
 * changes to either limit are not noticed.
 */
#include "common/Processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "common/ControlGroups.h"

namespace quarrow {

std::int32_t AffinityProcessorCount() {
  // The mask may be larger than a cpu_set_t on machines with many
  // processors: grow it until the kernel takes it.
  for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    const int status = sched_getaffinity(0, size, set);
    const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (status == 0) return std::max(1, count);
    // EINVAL means that the mask was too small for the kernel, so the loop retries with twice the
    // size; another error will not go away with a larger mask.
    if (errno != EINVAL) break;
  }
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::int32_t ControlGroupProcessorQuota(const char* selfCgroup, const char* root) {
  std::uint64_t least = 0;
  const auto take = [&](std::uint64_t quota, std::uint64_t period) {
    if (quota == 0 || period == 0) return;
    // Rounds up by adding one for a remainder: 150000 over 100000 gives 1 + 1 = 2 processors, and
    // 50000 over 100000 gives 0 + 1 = 1.
    const std::uint64_t processors = std::max<std::uint64_t>(1, quota / period + (quota % period != 0));
    if (least == 0 || processors < least) least = processors;
  };
  for (const CControlGroup& group : ControlGroupsOf(selfCgroup, root, "cpu")) {
    // A limit on a parent group also binds its children, so the tightest quota along the chain
    // counts.
    for (const std::string& folder : ControlGroupChain(group)) {
      if (group.mVersion2) {
        // "QUOTA PERIOD", or "max PERIOD" without a quota.
        const std::vector<std::uint64_t> limit = ControlGroupNumbers(folder + "/cpu.max");
        if (limit.size() >= 2) take(limit[0], limit[1]);
      } else {
        // A quota of -1: none.
        const std::vector<std::uint64_t> quota = ControlGroupNumbers(folder + "/cpu.cfs_quota_us");
        const std::vector<std::uint64_t> period = ControlGroupNumbers(folder + "/cpu.cfs_period_us");
        if (!quota.empty() && !period.empty()) take(quota[0], period[0]);
      }
    }
  }
  // Capped so that a huge quota survives the narrowing cast; without a quota, the initial 0 is
  // returned.
  return static_cast<std::int32_t>(std::min<std::uint64_t>(least, INT32_MAX));
}

std::int32_t UsableProcessorCount() {
  static const std::int32_t count = [] {
    const std::int32_t affinity = AffinityProcessorCount();
    const std::int32_t quota = ControlGroupProcessorQuota("/proc/self/cgroup", "/sys/fs/cgroup");
    // Zero is kept out of the minimum, where it would win and leave no processors.
    return quota > 0 ? std::min(affinity, quota) : affinity;
  }();
  return count;
}

}  // namespace quarrow
