#ifndef QUARROW_COMMON_PROCESSORS_H
#define QUARROW_COMMON_PROCESSORS_H

/// The processors this process may run on: those of its affinity mask
/// (taskset, a batch system's CPU set), fewer where a control group grants
/// less processor time (a container's CPU quota: version 2's cpu.max,
/// version 1's cpu.cfs_quota_us over cpu.cfs_period_us, rounded up). No
/// more threads than this ever work at once, and the thread count defaults
/// to it; a process that starts workers shares them among these.

#include <cstdint>

namespace quarrow {

/// The processors the process may use, at least 1: found out once, on the
/// first call.
std::int32_t UsableProcessorCount();

/// The processors of the process's affinity mask, at least 1.
std::int32_t AffinityProcessorCount();

/// The processor time the control groups named in `selfCgroup` (a
/// /proc/self/cgroup file) below `root` (/sys/fs/cgroup) grant, in whole
/// processors rounded up (at least 1), over the process's group and every
/// group above it; 0 where no group sets a quota.
std::int32_t ControlGroupProcessorQuota(const char* selfCgroup, const char* root);

}  // namespace quarrow

#endif
