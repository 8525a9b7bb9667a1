#include "MST/MST_LevelOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"
#include "support/MapChecker.h"
#include "support/TempFolder.h"

namespace {

typedef std::vector<INDEX> V;
typedef std::vector<int> Bytes;
typedef segmentation::CImageSegmentationIndexFile FILES;
using testsupport::ReadFile;
using testsupport::TempFolder;

/// Level 0 of a fresh pyramid from an image of width 3 and height 2.
void InitThreeByTwo(PYRAMID& pyramid, long pixelDimension, const Bytes& samples, long& gridHeight,
                    long& gridWidth) {
  pyramid.Reset(true, false, true, false, false);
  std::vector<unsigned char> pixels(samples.begin(), samples.end());
  ASSERT_TRUE(InitPyramidFromImage(pyramid, 3, 2, pixelDimension, pixels.data(), gridHeight, gridWidth));
  ASSERT_EQ(gridHeight, 3);
  ASSERT_EQ(gridWidth, 4);
}

/// Adds a level on which face `from` of the current top map merges into its
/// neighbour `into` (removal of one edge between them).
void AddMergeLevel(PYRAMID& pyramid, INDEX from, INDEX into) {
  MAP* level = new MAP(&pyramid.GetTopMap(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
  pyramid.AddLevel(level);
  INDEX dart = -1;
  for (INDEX d = 0; d < level->DartCount() && dart < 0; ++d) {
    if (level->GetFaceForDart(d) == from && level->GetFaceForDart(level->Alpha(d)) == into) dart = d;
  }
  ASSERT_GE(dart, 0) << "faces " << from << " and " << into << " are not neighbours";
  REMOVAL_KERNEL kernel(*level);
  kernel.AddDart(dart);
  pCurrentKernel = &kernel;
  level->ApplyKernel(kernel);
  pCurrentKernel = nullptr;
  ASSERT_TRUE(testsupport::MapIsValid(*level));
}

/// One level of a fixture: the merge that makes it (none for level 0), and
/// what the level shows, pixel by pixel in row order: the samples of its
/// image and the top-level face index of every pixel.
struct LevelCase {
  INDEX mergeFrom, mergeInto;
  Bytes image;
  V indexes;
};

/// Builds the levels of `cases` one by one; right after each level is added
/// it is written as a segment-index file, read back and compared. Then every
/// level is painted and compared, the later levels standing above it.
void CheckLevels(PYRAMID& pyramid, long gridHeight, long gridWidth, long pixelDimension,
                 const std::vector<LevelCase>& cases) {
  TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  for (std::size_t level = 0; level < cases.size(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (level > 0) {
      ASSERT_NO_FATAL_FAILURE(AddMergeLevel(pyramid, cases[level].mergeFrom, cases[level].mergeInto));
    }
    const std::string name = dir.File("level_" + std::to_string(level) + ".bsi");
    ASSERT_TRUE(SavePyramidTopLevel_toSegmentIndexFile(name.c_str(), pyramid, gridHeight, gridWidth));
    segmentation::SEGMENTATION grid;
    ASSERT_EQ(FILES::Load(name.c_str(), grid), 1);
    EXPECT_EQ(grid.Width(), 3);
    EXPECT_EQ(grid.Height(), 2);
    EXPECT_EQ(grid.Indexes(), cases[level].indexes);
  }
  image::TImage<unsigned char> image;
  for (std::size_t level = 0; level < cases.size(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    SavePyramidLevel_toImage(pyramid, static_cast<long>(level), gridHeight, gridWidth, image);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    ASSERT_EQ(image.PixelDimension(), pixelDimension);
    EXPECT_EQ(Bytes(image.mBuffer.begin(), image.mBuffer.end()), cases[level].image);
  }
}

// Grey image, 3 by 2:      base faces:        (face 1 is the background)
//   10 20 30                 0 2 3
//   40 50 60                 4 5 6
// Regions merge level by level until one is left. Survivors are renumbered
// in the order of their old indexes; a merged region's value is the
// size-weighted mean of its parts, truncated.
TEST(LevelOutputTest, GreyLevelsShowMeanValuesAndTopFaceIndexes) {
  PYRAMID pyramid;
  long gridHeight = 0, gridWidth = 0;
  ASSERT_NO_FATAL_FAILURE(InitThreeByTwo(pyramid, 1, {10, 20, 30, 40, 50, 60}, gridHeight, gridWidth));
  ASSERT_EQ(colorMode, 2);
  const std::vector<LevelCase> cases = {
      // Level 0 reproduces the input; pixels (0,0) and (1,0) are faces 0 and 2.
      {-1, -1, {10, 20, 30, 40, 50, 60}, {0, 2, 3, 4, 5, 6}},
      // Face 0 into 2: (10+20)/2 = 15; the background becomes face 0.
      {0, 2, {15, 15, 30, 40, 50, 60}, {1, 1, 2, 3, 4, 5}},
      // Face 5 (the 60) into face 2 (the 30): 45.
      {5, 2, {15, 15, 45, 40, 50, 45}, {1, 1, 2, 3, 4, 2}},
      // Face 4 (the 50) into face 1 (15, size 2): (30+50)/3 = 26.
      {4, 1, {26, 26, 45, 40, 26, 45}, {1, 1, 2, 3, 1, 2}},
      // Face 3 (the 40) into face 1 (26, size 3): (78+40)/4 = 29.
      {3, 1, {29, 29, 45, 29, 29, 45}, {1, 1, 2, 1, 1, 2}},
      // Face 2 (45, size 2) into face 1 (29, size 4): (116+90)/6 = 34; one region.
      {2, 1, {34, 34, 34, 34, 34, 34}, {1, 1, 1, 1, 1, 1}},
  };
  CheckLevels(pyramid, gridHeight, gridWidth, 1, cases);
}

// Colour image, 3 by 2, channels red green blue:
//   (200,10,0)  (1,101,51)    (1,2,3)
//   (4,5,6)     (250,251,252) (7,8,9)
// Level 1 merges pixel (1,0), face 2, into pixel (0,0), face 0:
// (201/2, 111/2, 51/2) = (100, 55, 25).
TEST(LevelOutputTest, ColourLevelsKeepTheChannelOrder) {
  PYRAMID pyramid;
  long gridHeight = 0, gridWidth = 0;
  ASSERT_NO_FATAL_FAILURE(InitThreeByTwo(pyramid, 3,
                                         {200, 10, 0, 1, 101, 51, 1, 2, 3, 4, 5, 6, 250, 251, 252, 7, 8, 9},
                                         gridHeight, gridWidth));
  ASSERT_EQ(colorMode, 1);
  const std::vector<LevelCase> cases = {
      {-1, -1, {200, 10, 0, 1, 101, 51, 1, 2, 3, 4, 5, 6, 250, 251, 252, 7, 8, 9}, {0, 2, 3, 4, 5, 6}},
      {2, 0, {100, 55, 25, 100, 55, 25, 1, 2, 3, 4, 5, 6, 250, 251, 252, 7, 8, 9}, {0, 0, 2, 3, 4, 5}},
  };
  CheckLevels(pyramid, gridHeight, gridWidth, 3, cases);
}

TEST(LevelOutputDeathTest, LevelOutsideThePyramidStops) {
  PYRAMID pyramid;
  long gridHeight = 0, gridWidth = 0;
  ASSERT_NO_FATAL_FAILURE(InitThreeByTwo(pyramid, 1, {1, 2, 3, 4, 5, 6}, gridHeight, gridWidth));
  ASSERT_NO_FATAL_FAILURE(AddMergeLevel(pyramid, 0, 2));
  image::TImage<unsigned char> image;
  for (long level : {-1L, 2L}) {
    SCOPED_TRACE(level);
    EXPECT_DEATH(SavePyramidLevel_toImage(pyramid, level, gridHeight, gridWidth, image),
                 "level>=0 && level < pyr\\.LevelCount\\(\\)");
  }
}

// --- the list file

TEST(IndexFilesListTest, EntriesAreNamesWithoutTheirDirectory) {
  TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string pattern = dir.File("cup_level_%02d.ppm");
  const std::string listName = dir.File("cup_level_00.ppm.sil");
  struct {
    const char* name;
    const char* entry;
  } cases[] = {
      {"out/cup_level_01.ppm.bsi", "cup_level_01.ppm.bsi"},
      {"out\\a.bsi", "a.bsi"},
      {"a/b\\c.bsi", "c.bsi"},
      {"a\\b/c.bsi", "c.bsi"},
      {"/abs/dir/d.bsi", "d.bsi"},
      {"plain.bsi", "plain.bsi"},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(AddSegmentIndexFile_toIndexFilesList(c.name, pattern.c_str()));
    expected += std::string(c.entry) + "\n";
    EXPECT_EQ(ReadFile(listName), expected);
  }
}

TEST(IndexFilesListTest, RunsAppendUntilTheListIsReset) {
  TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string pattern = dir.File("seg%d.pgm");
  const std::string listName = dir.File("seg0.pgm.sil");

  // Resetting a list that does not exist is no error.
  ResetIndexFilesList(pattern.c_str());
  EXPECT_FALSE(std::filesystem::exists(listName));

  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    for (int level = 1; level <= 2; ++level) {
      const std::string name = dir.File(std::string(run) + std::to_string(level) + ".bsi");
      EXPECT_TRUE(AddSegmentIndexFile_toIndexFilesList(name.c_str(), pattern.c_str()));
    }
  }
  EXPECT_EQ(ReadFile(listName), "first1.bsi\nfirst2.bsi\nsecond1.bsi\nsecond2.bsi\n");

  ResetIndexFilesList(pattern.c_str());
  EXPECT_FALSE(std::filesystem::exists(listName));
  EXPECT_TRUE(AddSegmentIndexFile_toIndexFilesList("third1.bsi", pattern.c_str()));
  EXPECT_EQ(ReadFile(listName), "third1.bsi\n");
}

TEST(IndexFilesListTest, PatternWithoutDirectoryListsInTheCurrentDirectory) {
  TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const bool added = AddSegmentIndexFile_toIndexFilesList("out/x_01.pgm.bsi", "x_%02d.pgm");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(added);
  EXPECT_EQ(ReadFile(dir.File("x_00.pgm.sil")), "x_01.pgm.bsi\n");
}

// --- failures are returned, never printed: the caller reports them

class LevelOutputFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mDir.Path().empty());
    ASSERT_NO_FATAL_FAILURE(InitThreeByTwo(mPyramid, 1, {1, 2, 3, 4, 5, 6}, mGridHeight, mGridWidth));
  }

  /// Runs `write`, expecting it to fail without printing anything.
  template <class WRITE>
  void ExpectQuietFailure(WRITE write) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool written = write();
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, "");
  }

  TempFolder mDir;
  PYRAMID mPyramid;
  long mGridHeight = 0, mGridWidth = 0;
};

TEST_F(LevelOutputFailureTest, SegmentIndexFileThatCannotBeWritten) {
  const std::string missingDir = mDir.File("no-such-dir/cup_level_01.ppm.bsi");
  ExpectQuietFailure([&] {
    return SavePyramidTopLevel_toSegmentIndexFile(missingDir.c_str(), mPyramid, mGridHeight, mGridWidth);
  });

  // A full disk shows only when the file is flushed and closed.
  if (access("/dev/full", W_OK) == 0) {
    const std::string full = mDir.File("full.bsi");
    std::filesystem::create_symlink("/dev/full", full);
    ExpectQuietFailure(
        [&] { return SavePyramidTopLevel_toSegmentIndexFile(full.c_str(), mPyramid, mGridHeight, mGridWidth); });
  }

  // The next file is written as usual.
  const std::string good = mDir.File("good.bsi");
  EXPECT_TRUE(SavePyramidTopLevel_toSegmentIndexFile(good.c_str(), mPyramid, mGridHeight, mGridWidth));
  segmentation::SEGMENTATION grid;
  EXPECT_EQ(FILES::Load(good.c_str(), grid), 1);
}

TEST_F(LevelOutputFailureTest, ListFileThatCannotBeWritten) {
  // The list file's name is taken by a directory: it cannot be opened.
  const std::string pattern = mDir.File("cup_level_%02d.ppm");
  const std::string listName = mDir.File("cup_level_00.ppm.sil");
  ASSERT_TRUE(std::filesystem::create_directory(listName));
  ExpectQuietFailure(
      [&] { return AddSegmentIndexFile_toIndexFilesList("out/cup_level_01.ppm.bsi", pattern.c_str()); });

  // The list file opens but its line cannot be flushed.
  if (access("/dev/full", W_OK) == 0) {
    const std::string fullPattern = mDir.File("full_%d.pgm");
    const std::string fullList = mDir.File("full_0.pgm.sil");
    std::filesystem::create_symlink("/dev/full", fullList);
    ExpectQuietFailure([&] { return AddSegmentIndexFile_toIndexFilesList("full_1.pgm.bsi", fullPattern.c_str()); });
  }

  // A list in a directory that does not exist.
  const std::string missingPattern = mDir.File("no-such-dir/x_%d.pgm");
  ExpectQuietFailure([&] { return AddSegmentIndexFile_toIndexFilesList("x_1.pgm.bsi", missingPattern.c_str()); });
}

}  // namespace
