#include "common/MemoryRoom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quarrow {

namespace {

/// The number after `key` in a "Key:   1234 kB" line of a /proc file, in
/// bytes; false when the file or the key is missing.
bool ProcKilobytes(const char* path, const char* key, std::uint64_t& bytes) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  char line[256];
  bool found = false;
  const std::size_t keyLength = std::strlen(key);
  while (!found && std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kilobytes = 0;
    if (std::strncmp(line, key, keyLength) == 0 && std::sscanf(line + keyLength, "%llu", &kilobytes) == 1) {
      bytes = std::uint64_t(kilobytes) * 1024;
      found = true;
    }
  }
  std::fclose(file);
  return found;
}

/// The soft limit of `resource` in bytes; UINT64_MAX when there is none.
std::uint64_t SoftLimit(int resource) {
  rlimit limit;
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return std::uint64_t(limit.rlim_cur);
}

/// What the process holds in physical memory plus what the system has
/// available; UINT64_MAX when neither can be found out.
std::uint64_t PhysicalRoom() {
  std::uint64_t available = 0;
  if (!ProcKilobytes("/proc/meminfo", "MemAvailable:", available)) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0) return UINT64_MAX;
    available = std::uint64_t(pages) * std::uint64_t(pageBytes);
  }
  std::uint64_t resident = 0;
  ProcKilobytes("/proc/self/status", "VmRSS:", resident);
  return available + resident;
}

}  // namespace

CMemoryRoom MemoryRoom() {
  CMemoryRoom room;
  const std::uint64_t addressSpace = SoftLimit(RLIMIT_AS);
  const std::uint64_t data = SoftLimit(RLIMIT_DATA);
  if (addressSpace != UINT64_MAX || data != UINT64_MAX) {
    room.mAddressSpace = addressSpace <= data ? addressSpace : data;
    room.mAddressSpaceLimit = addressSpace <= data ? "the address-space limit" : "the data-size limit";
  }
  room.mPhysical = PhysicalRoom();
  return room;
}

const char* MemoryAmountText(std::uint64_t bytes, AMOUNT_ROUNDING rounding, char (&text)[32]) {
  const auto in = [&](std::uint64_t unit) { return bytes / unit + (rounding == round_up && bytes % unit != 0); };
  const std::uint64_t megabytes = in(1000000);
  if (megabytes < 10000) {
    std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(megabytes));
  } else {
    const std::uint64_t tenths = in(100000000);
    std::snprintf(text, sizeof text, "%llu.%llu GB", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
  }
  return text;
}

}  // namespace quarrow
