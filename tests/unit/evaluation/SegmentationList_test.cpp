#include "evaluation/SegmentationList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

using evaluation::CSegmentationList;
using evaluation::ReadSegmentationList;
typedef std::vector<std::string> NAMES;

class SegmentationListTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mDir.Ok()); }
  std::string List() const { return mDir.File("run_00.ppm.sil"); }
  CSegmentationList Read(const std::string& content) {
    testsupport::WriteFile(List(), content);
    CSegmentationList list;
    EXPECT_TRUE(ReadSegmentationList(List(), list));
    return list;
  }
  std::string In(const std::string& name) const { return mDir.File(name); }

  testsupport::TempFolder mDir;
};

// Names are taken relative to the list's folder; a name with a leading
// slash stands as it is.
TEST_F(SegmentationListTest, OneRunRelativeToTheListsFolder) {
  const CSegmentationList list = Read("run_01.ppm.bsi\nrun_02.ppm.bsi\n/elsewhere/run_03.ppm.bsi\n");
  EXPECT_EQ(list.mFiles, (NAMES{In("run_01.ppm.bsi"), In("run_02.ppm.bsi"), "/elsewhere/run_03.ppm.bsi"}));
  EXPECT_EQ(list.mRunCount, 1);
  EXPECT_EQ(list.mEntryCount, 3);
  EXPECT_EQ(list.mFirstLine, 1);
}

// A second run with the same pattern appends names the first run already
// listed: only the last run is kept, even when it is shorter than the
// first (the first run's level 3 file is stale).
TEST_F(SegmentationListTest, SeveralRunsKeepTheLast) {
  const CSegmentationList list = Read("a_01\na_02\na_03\na_01\na_02\n");
  EXPECT_EQ(list.mFiles, (NAMES{In("a_01"), In("a_02")}));
  EXPECT_EQ(list.mRunCount, 2);
  EXPECT_EQ(list.mEntryCount, 5);
  EXPECT_EQ(list.mFirstLine, 4);

  const CSegmentationList three = Read("a_01\na_01\na_01\na_02");
  EXPECT_EQ(three.mFiles, (NAMES{In("a_01"), In("a_02")}));
  EXPECT_EQ(three.mRunCount, 3);
}

// Windows line ends and empty lines do not make names; a name keeps its
// inner and trailing blanks, which a file name may hold.
TEST_F(SegmentationListTest, LineEndsAndEmptyLines) {
  const CSegmentationList list = Read("\r\nx 1.bsi \r\n\n\ny.bsi");
  EXPECT_EQ(list.mFiles, (NAMES{In("x 1.bsi "), In("y.bsi")}));
  EXPECT_EQ(list.mFirstLine, 2);
  const CSegmentationList empty = Read("\n\n");
  EXPECT_TRUE(empty.mFiles.empty());
  EXPECT_EQ(empty.mRunCount, 0);
}

TEST_F(SegmentationListTest, UnreadableListIsRefused) {
  CSegmentationList list;
  EXPECT_FALSE(ReadSegmentationList(In("missing.sil"), list));
  EXPECT_FALSE(ReadSegmentationList(mDir.Path(), list)) << "a folder is no list";
}

TEST(SegmentationListName, EndsInSilInAnyCase) {
  EXPECT_TRUE(evaluation::IsSegmentationListName("out/cup_level_00.ppm.sil"));
  EXPECT_TRUE(evaluation::IsSegmentationListName("RUN.SIL"));
  EXPECT_FALSE(evaluation::IsSegmentationListName("a.sil.bsi"));
  EXPECT_FALSE(evaluation::IsSegmentationListName("sil"));
}

}  // namespace
