#ifndef QUARROW_COMMON_MEMORYROOM_H
#define QUARROW_COMMON_MEMORYROOM_H

/// The memory this process may reach in all, in two kinds:
/// - address space: the smaller of its soft address-space limit (RLIMIT_AS,
///   `ulimit -v`) and its soft data-size limit (RLIMIT_DATA, `ulimit -d`).
///   Reserved address space counts against these even where no page is in
///   use, such as a thread's stack and its malloc arena;
/// - physical memory: what the process holds resident plus what the system
///   still has available (MemAvailable of /proc/meminfo, else the available
///   pages sysconf reports), or what its control groups still grant where
///   that is less (a container's memory limit: above it the kernel kills
///   the process without a word). Swap is not counted: a build that spills
///   into it would run for hours.
/// A program compares an estimate of its peak with these before it sets
/// out on work that would not fit.

#include <cstdint>

namespace quarrow {

/// The most the process may reach, in bytes (UINT64_MAX where no limit is
/// known), and what sets it.
struct CMemoryRoom {
  std::uint64_t mAddressSpace = UINT64_MAX;
  /// "the address-space limit" or "the data-size limit"; empty without one.
  const char* mAddressSpaceLimit = "";
  std::uint64_t mPhysical = UINT64_MAX;
  /// "the control group's memory limit" when that sets mPhysical; empty
  /// when the system's available memory does.
  const char* mPhysicalLimit = "";
};

/// The room as the limits and the system stand now.
CMemoryRoom MemoryRoom();

/// What the control groups of the process still grant it, in bytes, over
/// its group and every group above it: a group's limit less what the group
/// uses that cannot be reclaimed (its inactive file pages can), plus what
/// the process already holds (`resident`). UINT64_MAX where no group sets a
/// limit. Reads the groups named in `selfCgroup` (/proc/self/cgroup) below
/// `root` (/sys/fs/cgroup): version 2 (memory.max, memory.current,
/// memory.stat's inactive_file) or version 1's memory controller
/// (memory.limit_in_bytes, memory.usage_in_bytes, total_inactive_file).
std::uint64_t ControlGroupRoom(const char* selfCgroup, const char* root, std::uint64_t resident);

/// How an amount is rounded for a message: a need up, a room down, so that
/// the words never make a refusal look wrong.
enum AMOUNT_ROUNDING { round_down, round_up };

/// "1216 MB", or from 10 GB on "76.8 GB" (one decimal), with MB = 10^6
/// bytes and GB = 10^9 bytes; written into `text`, which is returned.
const char* MemoryAmountText(std::uint64_t bytes, AMOUNT_ROUNDING rounding, char (&text)[32]);

}  // namespace quarrow

#endif
