#include "common/Processors.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

void WriteGroupFile(const std::string& folder, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/" + name, text);
}

// The quota is the tightest of the process's group and the groups above it,
// rounded up to whole processors; "max" and version 1's -1 set none.
TEST(ProcessorsTest, ControlGroupQuotasGiveTheTightestWholeProcessors) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string root = dir.File("cgroup"), self = dir.File("self");
  const auto quota = [&] { return quarrow::ControlGroupProcessorQuota(self.c_str(), root.c_str()); };

  // Version 2: /a/b under /a under the root (which has no cpu.max).
  WriteGroupFile(root + "/a/b", "cpu.max", "max 100000\n");
  WriteGroupFile(root + "/a", "cpu.max", "350000 100000\n");
  WriteFile(self, "0::/a/b\n");
  EXPECT_EQ(quota(), 4);  // 3.5 processors of time: 4 threads, never 3 that leave time unused
  WriteGroupFile(root + "/a/b", "cpu.max", "200000 100000\n");
  EXPECT_EQ(quota(), 2);
  WriteGroupFile(root + "/a/b", "cpu.max", "5000 100000\n");
  EXPECT_EQ(quota(), 1);  // a twentieth of a processor still runs one thread
  WriteFile(self, "0::/\n");
  EXPECT_EQ(quota(), 0);

  // Version 1's cpu controller, shared with cpuacct, among other lines.
  const std::string v1 = root + "/cpu";
  WriteGroupFile(v1 + "/job", "cpu.cfs_quota_us", "-1\n");
  WriteGroupFile(v1 + "/job", "cpu.cfs_period_us", "100000\n");
  WriteGroupFile(v1 + "/job/step", "cpu.cfs_quota_us", "600000\n");
  WriteGroupFile(v1 + "/job/step", "cpu.cfs_period_us", "200000\n");
  WriteFile(self, "4:memory:/elsewhere\n3:cpu,cpuacct:/job/step/\n1:name=systemd:/\n");
  EXPECT_EQ(quota(), 3);
  WriteFile(self, "3:cpu,cpuacct:/job\n");
  EXPECT_EQ(quota(), 0);
  // A controller whose name only contains "cpu" is not it.
  WriteFile(self, "3:cpuset:/job/step\n");
  EXPECT_EQ(quota(), 0);

  // Both versions at once: the tighter wins.
  WriteFile(self, "3:cpu,cpuacct:/job/step\n0::/a/b\n");
  EXPECT_EQ(quota(), 1);

  // Nothing to read: no quota.
  EXPECT_EQ(quarrow::ControlGroupProcessorQuota(dir.File("missing").c_str(), root.c_str()), 0);
  WriteFile(self, "0::/not/there\n");
  EXPECT_EQ(quota(), 0);
}

// A thread restricted to one processor sees one; the process never counts
// more than its mask.
TEST(ProcessorsTest, TheAffinityMaskIsCounted) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  EXPECT_EQ(quarrow::AffinityProcessorCount(), CPU_COUNT(&mask));
  EXPECT_GE(quarrow::UsableProcessorCount(), 1);
  EXPECT_LE(quarrow::UsableProcessorCount(), quarrow::AffinityProcessorCount());

  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  int seen = 0;
  std::thread restricted([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) seen = quarrow::AffinityProcessorCount();
  });
  restricted.join();
  EXPECT_EQ(seen, 1);
}

}  // namespace
