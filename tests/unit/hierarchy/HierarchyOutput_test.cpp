// A hierarchy written level by level: into memory the same bytes as the
// whole-file encoder's; into a file that appears under its name only when
// whole, replacing a link rather than writing through it.

#include "hierarchy/HierarchyOutput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RandomHierarchy.h"
#include "support/TempFolder.h"

namespace {

using hierarchy::CHierarchy;
using hierarchy::CHierarchyOutput;
typedef std::vector<unsigned char> BYTES;

CHierarchy Sample() {
  std::mt19937 random(77);
  return testsupport::RandomHierarchy(random, 7, 5, 3, 4);
}

/// Adds every level of the hierarchy to the output.
void AddLevels(const CHierarchy& h, CHierarchyOutput& output) {
  output.Begin(h.mWidth, h.mHeight, h.mChannels, h.mScales);
  for (std::size_t l = 0; l < h.mLevels.size(); ++l)
    output.AddLevel(l == 0 ? h.mPixelRegion : h.mLevels[l - 1].mParent, h.mLevels[l]);
}

std::string Whole(const CHierarchy& h) {
  BYTES bytes;
  hierarchy::EncodeHierarchy(h, bytes);
  return std::string(bytes.begin(), bytes.end());
}

TEST(HierarchyOutputTest, MemoryAndFileHoldTheEncodersBytes) {
  const CHierarchy h = Sample();
  CHierarchyOutput memory;
  AddLevels(h, memory);
  EXPECT_EQ(memory.LevelCount(), 4);
  ASSERT_TRUE(memory.Finish());
  const BYTES bytes = memory.TakeBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Whole(h));

  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("run_00.ppm.qtree");
  {
    CHierarchyOutput file(path);
    AddLevels(h, file);
    // Until it is whole, only the temporary file is there, under another name.
    const std::set<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.count("run_00.ppm.qtree"), 0u);
    ASSERT_TRUE(file.Finish());
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"run_00.ppm.qtree"});
  EXPECT_EQ(testsupport::ReadFile(path), Whole(h));
}

// An output that is not finished leaves the earlier file of its name as it was.
TEST(HierarchyOutputTest, UnfinishedFileLeavesNothing) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.File("run_00.ppm.qtree");
  testsupport::WriteFile(path, "earlier");
  {
    CHierarchyOutput abandoned(path);
    AddLevels(Sample(), abandoned);
    abandoned.Abandon();
  }
  {
    CHierarchyOutput dropped(path);  // gone with its object
    AddLevels(Sample(), dropped);
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"run_00.ppm.qtree"});
  EXPECT_EQ(testsupport::ReadFile(path), "earlier");
}

TEST(HierarchyOutputTest, LinkAtTheNameIsReplacedNotFollowed) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string target = folder.File("target");
  testsupport::WriteFile(target, "kept");
  const std::string path = folder.File("run.qtree");
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  CHierarchyOutput output(path);
  AddLevels(Sample(), output);
  ASSERT_TRUE(output.Finish());
  EXPECT_EQ(testsupport::ReadFile(target), "kept");
  struct stat status;
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(testsupport::ReadFile(path), Whole(Sample()));
}

TEST(HierarchyOutputTest, FileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  // The folder of the name is missing; a folder stands at the other name.
  CHierarchyOutput missing(folder.File("gone/run.qtree"));
  AddLevels(Sample(), missing);
  EXPECT_FALSE(missing.Finish());
  ASSERT_EQ(::mkdir(folder.File("taken.qtree").c_str(), 0755), 0);
  CHierarchyOutput taken(folder.File("taken.qtree"));
  AddLevels(Sample(), taken);
  EXPECT_FALSE(taken.Finish());
  EXPECT_EQ(folder.Names(), std::set<std::string>{"taken.qtree"});
}

}  // namespace
