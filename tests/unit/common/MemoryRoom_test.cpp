#include "common/MemoryRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

const std::uint64_t kResident = 1000;

/// Writes a group's files (none where the text is empty).
void WriteGroup(const std::string& folder, const std::string& limitFile, const std::string& limit,
                const std::string& usageFile, const std::string& usage, const std::string& stat) {
  std::filesystem::create_directories(folder);
  if (!limit.empty()) WriteFile(folder + "/" + limitFile, limit + "\n");
  if (!usage.empty()) WriteFile(folder + "/" + usageFile, usage + "\n");
  if (!stat.empty()) WriteFile(folder + "/memory.stat", stat);
}

// The room is the tightest of the group and the groups above it: a limit
// less the usage that inactive file pages do not account for, plus what the
// process holds. Groups without a limit ("max", or version 1's near 2^63)
// add nothing; no group file at all means no limit.
TEST(MemoryRoomTest, ControlGroupsGrantTheirTightestLimitLessWhatTheyHold) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string root = dir.File("cgroup"), self = dir.File("self");
  const std::string v2 = "inactive_file 300000\nactive_file 5\n";

  // Version 2: /a/b under /a under the root.
  WriteGroup(root + "/a/b", "memory.max", "max", "memory.current", "70", v2);
  WriteGroup(root + "/a", "memory.max", "2000000", "memory.current", "1200000", v2);
  WriteGroup(root, "memory.max", "", "memory.current", "", "");
  WriteFile(self, "0::/a/b\n");
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), root.c_str(), kResident), 2000000 - 900000 + kResident);

  // A tighter group below wins; usage below the inactive pages holds nothing.
  WriteGroup(root + "/a/b", "memory.max", "500000", "memory.current", "70", v2);
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), root.c_str(), kResident), 500000 + kResident);

  // Usage above the limit leaves only what the process holds.
  WriteGroup(root + "/a/b", "memory.max", "500000", "memory.current", "900000", "");
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), root.c_str(), kResident), kResident);

  // Version 1's memory controller, among others on one line.
  const std::string v1 = root + "/memory";
  WriteGroup(v1 + "/job", "memory.limit_in_bytes", "9223372036854771712", "memory.usage_in_bytes", "5", "");
  WriteGroup(v1 + "/job/step", "memory.limit_in_bytes", "3000000", "memory.usage_in_bytes", "1000000",
             "cache 9\ntotal_inactive_file 400000\n");
  WriteFile(self, "5:cpu,cpuacct:/x\n4:blkio,memory:/job/step/\n1:name=systemd:/\n");
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), root.c_str(), kResident), 3000000 - 600000 + kResident);

  // No limit anywhere, a group that is not mounted here, no cgroup file.
  WriteFile(self, "4:memory:/job\n0::/\n");
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), root.c_str(), kResident), UINT64_MAX);
  WriteFile(self, "0::/elsewhere/c\n");
  EXPECT_EQ(quarrow::ControlGroupRoom(self.c_str(), dir.File("none").c_str(), kResident), UINT64_MAX);
  EXPECT_EQ(quarrow::ControlGroupRoom(dir.File("missing").c_str(), root.c_str(), kResident), UINT64_MAX);
}

TEST(MemoryRoomTest, AmountsInMegabytesAndFromTenGigabytesOnInGigabytes) {
  const struct {
    std::uint64_t bytes;
    quarrow::AMOUNT_ROUNDING rounding;
    const char* text;
  } cases[] = {
      {1216000000, quarrow::round_up, "1216 MB"},         {1216000001, quarrow::round_up, "1217 MB"},
      {1216999999, quarrow::round_down, "1216 MB"},       {9999999999, quarrow::round_down, "9999 MB"},
      {9999000001, quarrow::round_up, "10.0 GB"},         {10000000000, quarrow::round_up, "10.0 GB"},
      {76816000000, quarrow::round_up, "76.9 GB"},        {24299999999, quarrow::round_down, "24.2 GB"},
      {0, quarrow::round_down, "0 MB"},
  };
  for (const auto& c : cases) {
    char text[32];
    EXPECT_STREQ(quarrow::MemoryAmountText(c.bytes, c.rounding, text), c.text) << c.bytes;
  }
}

}  // namespace
