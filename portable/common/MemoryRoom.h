#ifndef QUARROW_COMMON_MEMORYROOM_H
#define QUARROW_COMMON_MEMORYROOM_H

/// The memory this process may reach in all, in two kinds:
/// - address space: the smaller of its soft address-space limit (RLIMIT_AS,
///   `ulimit -v`) and its soft data-size limit (RLIMIT_DATA, `ulimit -d`).
///   Reserved address space counts against these even where no page is in
///   use, such as a thread's stack and its malloc arena;
/// - physical memory: what the process holds resident plus what the system
///   still has available (MemAvailable of /proc/meminfo, else the available
///   pages sysconf reports). Swap is not counted: a build that spills into
///   it would run for hours.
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
};

/// The room as the limits and the system stand now.
CMemoryRoom MemoryRoom();

/// How an amount is rounded for a message: a need up, a room down, so that
/// the words never make a refusal look wrong.
enum AMOUNT_ROUNDING { round_down, round_up };

/// "1216 MB", or from 10 GB on "76.8 GB" (one decimal), with MB = 10^6
/// bytes and GB = 10^9 bytes; written into `text`, which is returned.
const char* MemoryAmountText(std::uint64_t bytes, AMOUNT_ROUNDING rounding, char (&text)[32]);

}  // namespace quarrow

#endif
