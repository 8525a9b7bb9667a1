#include "common/MemoryRoom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ControlGroups.h"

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

/// What the system has available; UINT64_MAX when it cannot be found out.
std::uint64_t SystemAvailable() {
  std::uint64_t available = 0;
  if (ProcKilobytes("/proc/meminfo", "MemAvailable:", available)) return available;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return UINT64_MAX;
  return std::uint64_t(pages) * std::uint64_t(pageBytes);
}

/// The number a control-group file starts with; false when the file is
/// missing or holds no number ("max": no limit).
bool GroupNumber(const std::string& path, std::uint64_t& value) {
  const std::vector<std::uint64_t> numbers = ControlGroupNumbers(path);
  if (numbers.empty()) return false;
  value = numbers[0];
  return true;
}

/// The number after "key " in a memory.stat file; 0 when it is missing.
std::uint64_t GroupStat(const std::string& path, const char* key) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  char name[64];
  unsigned long long number = 0, found = 0;
  while (std::fscanf(file, "%63s %llu", name, &number) == 2) {
    if (std::strcmp(name, key) == 0) {
      found = number;
      break;
    }
  }
  std::fclose(file);
  return found;
}

/// Version 1 writes no limit as a number near 2^63.
const std::uint64_t kNoGroupLimit = std::uint64_t(1) << 62;

/// The room under the limits of `group` and the groups above it.
std::uint64_t GroupsRoom(const CControlGroup& group, const char* limitFile, const char* usageFile,
                         const char* inactiveKey, std::uint64_t resident) {
  std::uint64_t room = UINT64_MAX;
  for (const std::string& folder : ControlGroupChain(group)) {
    std::uint64_t limit = 0, usage = 0;
    if (GroupNumber(folder + "/" + limitFile, limit) && limit < kNoGroupLimit &&
        GroupNumber(folder + "/" + usageFile, usage)) {
      const std::uint64_t inactive = GroupStat(folder + "/memory.stat", inactiveKey);
      const std::uint64_t held = usage > inactive ? usage - inactive : 0;
      const std::uint64_t free = limit > held ? limit - held : 0;
      if (free + resident < room) room = free + resident;
    }
  }
  return room;
}

}  // namespace

std::uint64_t ControlGroupRoom(const char* selfCgroup, const char* root, std::uint64_t resident) {
  std::uint64_t room = UINT64_MAX;
  for (const CControlGroup& group : ControlGroupsOf(selfCgroup, root, "memory")) {
    const std::uint64_t groupRoom =
        group.mVersion2 ? GroupsRoom(group, "memory.max", "memory.current", "inactive_file", resident)
                        : GroupsRoom(group, "memory.limit_in_bytes", "memory.usage_in_bytes",
                                     "total_inactive_file", resident);
    if (groupRoom < room) room = groupRoom;
  }
  return room;
}

namespace {

/// What the process holds in physical memory plus what the system or its
/// control groups still grant, whichever is less, and whether the groups
/// set it; UINT64_MAX when neither can be found out.
std::uint64_t PhysicalRoom(bool& byGroups) {
  std::uint64_t resident = 0;
  ProcKilobytes("/proc/self/status", "VmRSS:", resident);
  const std::uint64_t available = SystemAvailable();
  const std::uint64_t system = available == UINT64_MAX ? UINT64_MAX : available + resident;
  const std::uint64_t groups = ControlGroupRoom("/proc/self/cgroup", "/sys/fs/cgroup", resident);
  byGroups = groups < system;
  return byGroups ? groups : system;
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
  bool byGroups = false;
  room.mPhysical = PhysicalRoom(byGroups);
  if (byGroups) room.mPhysicalLimit = "the control group's memory limit";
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
