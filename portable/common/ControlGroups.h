#ifndef QUARROW_COMMON_CONTROLGROUPS_H
#define QUARROW_COMMON_CONTROLGROUPS_H

/// The control groups that hold the process, as /proc/self/cgroup names
/// them, found below the folder where the groups are mounted: version 2's
/// single hierarchy at the top of that folder, version 1's hierarchy of one
/// controller in a folder of its own below it (memory/, cpu/). A limit that
/// a group sets holds for every group below it, so the callers read each
/// group from the process's own up to the top.

#include <cstdint>
#include <string>
#include <vector>

namespace quarrow {

/// One group of the process: its folder, and the top folder of its
/// hierarchy (the folder itself for the root group).
struct CControlGroup {
  std::string mFolder;
  std::string mTop;
  bool mVersion2 = false;
};

/// The groups that `selfCgroup` (a /proc/self/cgroup file) names below
/// `root` (/sys/fs/cgroup): the version 2 group, and the version 1 group
/// of `controller` ("memory", "cpu") under root/controller. Empty when the
/// file cannot be read.
std::vector<CControlGroup> ControlGroupsOf(const char* selfCgroup, const char* root, const char* controller);

/// The folders from `group`'s own up to its top, the own first.
std::vector<std::string> ControlGroupChain(const CControlGroup& group);

/// The whole numbers a group file starts with, read up to the first
/// word that is not one ("max", "-1"); empty when the file is missing.
std::vector<std::uint64_t> ControlGroupNumbers(const std::string& path);

}  // namespace quarrow

#endif
