/*
 * Builds small grey-image pyramids with a CLevelFiles sink attached, then compares the files left
 * in a temporary folder, the list file and the printed lines with what the level choice asks for.
 * BuildWithFiles does the work for both tests: it restarts the shared number sequence, runs the
 * build, and hands back the top level number, the image failure reports and the segment-index
 * success flag. Because the sequence restarts, the level count from one build can serve as the
 * expected count for later ones. Both tests run with one and with three threads and expect the
 * same outcome.
 */
#include "MST/MST_LevelFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MST/MST_ContractionLoop.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"
#include "support/RunFixtures.h"
#include "support/TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

// State of the number sequence used by BuildWithFiles. It sits at namespace scope so that a lambda
// without captures can advance it, and it is unsigned so that the multiplication wraps instead of
// overflowing.
unsigned gNext = 1;

/// A build of a small grey image whose level files go through a CLevelFiles
/// with the given choice, into `dir`; returns what the build printed.
std::string BuildWithFiles(const TempFolder& dir, const CLevelChoice& choice, int threads, long& levels,
                           std::vector<std::string>& imageReports, bool& segmentIndexFilesWritten) {
  const runfixtures::CImageFixture image = runfixtures::NoisyGrey(7, 5);
  const std::string pattern = dir.File("lv_%02d.pgm");
  CLevelFiles files(pattern, image.width, image.height, 1, choice, threads);
  std::ostringstream out;
  PYRAMID pyramid;
  {
    // The inner block ends the lives of lines and context before the results are read from files
    // and out below.
    CBuildLines lines(&out, &out);
    CBuildContext context;
    context.mK = 40;
    context.mLines = &lines;
    // The same numbers for every build.
    context.mRandom = [] { return static_cast<int>(gNext = gNext * 1103515245u + 12345u) & 0x7fffffff; };
    // Restarts the sequence for this build. Without it a second build would continue where the
    // first stopped and could end with another number of levels, which would break the comparison
    // of built with levels.
    gNext = 1;
    context.mSink = files.Sink();
    long gridHeight = 0, gridWidth = 0;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns a string.
    EXPECT_TRUE(BuildSegmentationPyramid(image.width, image.height, 1, image.pixels.data(), pyramid, gridHeight,
                                         gridWidth, context));
  }
  // Level 0 is counted by LevelCount but gets no files here, so this is the number of the top
  // level.
  levels = pyramid.LevelCount() - 1;
  imageReports = files.ImageReports();
  segmentIndexFilesWritten = files.SegmentIndexFilesWritten();
  return out.str();
}

// Must agree with the pattern in BuildWithFiles: level 3 with ".bsi" gives lv_03.pgm.bsi, and an
// empty extension gives the level image's name.
std::string Name(long level, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "lv_%02ld.pgm%s", level, extension);
  return name;
}

// Every choice of levels and kinds writes exactly its files, and the list
// names exactly the segment-index files written, in level order.
TEST(CLevelFilesTest, WritesTheChosenLevelsAndKinds) {
  long levels = 0;
  {
    // A first build with the default choice only finds out how many levels the fixture has; its
    // files go into a folder of their own.
    TempFolder dir;
    std::vector<std::string> reports;
    bool written = false;
    BuildWithFiles(dir, CLevelChoice(), 1, levels, reports, written);
  }
  ASSERT_GE(levels, 4) << "the fixture needs a few levels";
  struct Case {
    const char* label;
    CLevelChoice choice;
    std::vector<long> expected;  // the levels whose files are written
  };
  CLevelChoice some;
  // Ranges include both ends, so {1, 1} selects level 1 alone. With at least 4 levels the top is
  // distinct from 1 and 3, so mTop has an effect of its own.
  some.mRanges = {{1, 1}, {3, 3}};
  some.mTop = true;
  CLevelChoice topOnly;
  topOnly.mTop = true;
  CLevelChoice imagesOnly;
  imagesOnly.mSegmentIndexFiles = false;
  CLevelChoice bsiOnly;
  bsiOnly.mImages = false;
  // The upper end lies far above the top level: the range simply stops at the last level built.
  bsiOnly.mRanges = {{2, 1000}};
  std::vector<long> all, fromTwo;
  for (long level = 1; level <= levels; ++level) all.push_back(level);
  for (long level = 2; level <= levels; ++level) fromTwo.push_back(level);
  const Case cases[] = {{"every level", CLevelChoice(), all},
                        {"1, 3 and the top", some, {1, 3, levels}},
                        {"the top", topOnly, {levels}},
                        {"images only", imagesOnly, all},
                        {"segment-index files from 2 on", bsiOnly, fromTwo}};
  for (const Case& c : cases) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << c.label << ", " << threads << " threads");
      TempFolder dir;
      long built = 0;
      std::vector<std::string> reports;
      bool written = false;
      const std::string out = BuildWithFiles(dir, c.choice, threads, built, reports, written);
      EXPECT_EQ(built, levels);
      EXPECT_TRUE(reports.empty());
      // Expected even for the images-only choice, so the flag means that no segment-index file
      // failed, not that one exists.
      EXPECT_TRUE(written);
      EXPECT_EQ(out.find("Could not"), std::string::npos) << out;
      std::string list;
      for (long level = 1; level <= levels; ++level) {
        const bool chosen = std::find(c.expected.begin(), c.expected.end(), level) != c.expected.end();
        const bool image = std::filesystem::exists(dir.File(Name(level, "")));
        const bool bsi = std::filesystem::exists(dir.File(Name(level, ".bsi")));
        EXPECT_EQ(image, chosen && c.choice.mImages) << "level " << level;
        EXPECT_EQ(bsi, chosen && c.choice.mSegmentIndexFiles) << "level " << level;
        // Collected in ascending level order, so the comparison below also fails if several
        // threads add their list lines out of order. For images only it stays empty.
        if (bsi) list += Name(level, ".bsi") + "\n";
      }
      EXPECT_EQ(ReadFile(dir.File("lv_00.pgm.sil")), list);
    }
  }
}

// A segment-index file that cannot be written is reported on the line after
// its level's progress line and gets no list line; its level image, and the
// other levels' files, are still written. A level image that cannot be
// written is reported after the build.
TEST(CLevelFilesTest, FailuresAreReportedAndListLinesOnlyNameWholeFiles) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    TempFolder dir;
    // A directory that already holds the file's name makes opening it for writing fail. Level 2
    // loses its segment-index file and level 3 its image, so the two kinds of failure stay apart.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File(Name(2, ".bsi"))));
    ASSERT_TRUE(std::filesystem::create_directory(dir.File(Name(3, ""))));
    long levels = 0;
    std::vector<std::string> reports;
    bool written = true;
    const std::string out = BuildWithFiles(dir, CLevelChoice(), threads, levels, reports, written);
    ASSERT_GE(levels, 3);
    EXPECT_FALSE(written);
    EXPECT_EQ(reports, std::vector<std::string>{"Could not write level image " + dir.File(Name(3, "")) + "!"});
    const std::vector<std::string> lines = testsupport::Lines(out);
    // The size stands for "not found": if no progress line for level 2 turns up, the ASSERT_LT
    // below fails before lines is indexed out of range.
    std::size_t level2 = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(" Level 2: ", 0) == 0) level2 = i;
    }
    ASSERT_LT(level2 + 1, lines.size()) << out;
    EXPECT_EQ(lines[level2 + 1], "Could not write segment index file " + dir.File(Name(2, ".bsi")) + "!");
    std::string list;
    for (long level = 1; level <= levels; ++level) {
      // Level 3 stays in the list, since only its image fails.
      if (level != 2) list += Name(level, ".bsi") + "\n";
    }
    EXPECT_EQ(ReadFile(dir.File("lv_00.pgm.sil")), list);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File(Name(2, ""))));
  }
}

}  // namespace
