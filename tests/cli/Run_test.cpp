// Whole runs of the real program on tiny images in temporary folders: the
// run parameters, the files written, and the exit status of failed runs.

#include "cli/CliRun.h"
#include "image/image.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::Banner;
using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::RunQuarrow;
using testsupport::Bytes;
using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A 3 by 2 colour image, black in the left column and white in the two right
// columns. Black and white are far apart, so with K = 1 the contrast
// condition never lets them merge while the white pixels may: every level
// image shows this very image again.
const std::string kBlackWhite3x2 =
    "P6\n3 2\n255\n" +
    Bytes({0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255});

const std::regex kTotalTimeLine(R"( Total time:  [0-9.e+-]+s )");

/// The level image names out_01.ppm, out_02.ppm, ... that exist, checking
/// that they are numbered without gaps from 1.
std::vector<std::string> LevelImages(const CTempDir& dir, const std::string& prefix,
                                     const std::string& extension) {
  std::vector<std::string> names;
  for (int level = 1;; ++level) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d%s", prefix.c_str(), level, extension.c_str());
    if (!std::filesystem::exists(dir.File(name))) break;
    names.push_back(name);
  }
  return names;
}

TEST(RunCliTest, ColourRunPrintsItsParametersAndWritesEveryLevel) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("in.ppm"), kBlackWhite3x2);
  const CRun run = RunQuarrow(dir, {"in.ppm", "out_%02d.ppm", "1"});
  EXPECT_EQ(run.status, 0) << run.out;

  ASSERT_EQ(run.out.compare(0, Banner().size(), Banner()), 0);
  const std::vector<std::string> lines = Lines(run.out.substr(Banner().size()));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Input image: in.ppm, 3 x 2");
  EXPECT_EQ(lines[1], "Output pattern: out_%02d.ppm");
  EXPECT_EQ(lines[2], "K: 1");
  EXPECT_EQ(lines[3], "Step Commands: bc");
  EXPECT_TRUE(std::regex_match(lines.back(), kTotalTimeLine)) << lines.back();

  // One level image per progress line, each with its segment-index file,
  // listed in order in the list file of level 0.
  int progressLines = 0;
  for (const std::string& line : lines) progressLines += line.rfind(" Level ", 0) == 0;
  const std::vector<std::string> images = LevelImages(dir, "out_", ".ppm");
  ASSERT_GE(images.size(), 1u);
  EXPECT_EQ(int(images.size()), progressLines);
  std::string list;
  for (const std::string& name : images) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(dir.File(name)), kBlackWhite3x2);
    EXPECT_TRUE(std::filesystem::exists(dir.File(name + ".bsi")));
    list += name + ".bsi\n";
  }
  EXPECT_EQ(ReadFile(dir.File("out_00.ppm.sil")), list);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out_00.ppm")));  // level 0 is never written
}

TEST(RunCliTest, GreyRunWritesGreyLevelImages) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  // Uniform grey: every region's mean is the same grey value at every level.
  WriteFile(dir.File("in.pgm"), "P5\n4 3\n255\n" + std::string(12, '\x64'));
  const CRun run = RunQuarrow(dir, {"in.pgm", "lv%d.pgm", "-d", "-s", "b", "c"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\nStep Commands: bc\n"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(dir.File("lv1.pgm")));
  EXPECT_EQ(ReadFile(dir.File("lv1.pgm")), "P5\n4 3\n255\n" + std::string(12, '\x64'));
}

TEST(RunCliTest, RunOnABundledSample) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string sample = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/camera_48x48.pgm";
  const CRun run = RunQuarrow(dir, {sample, "cam_%02d.pgm", "-m"});
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> images = LevelImages(dir, "cam_", ".pgm");
  ASSERT_GE(images.size(), 1u);
  for (const std::string& name : images) {
    image::TImage<unsigned char> level;
    ASSERT_TRUE(image::LoadImage(dir.File(name).c_str(), level)) << name;
    EXPECT_EQ(level.Width(), 48);
    EXPECT_EQ(level.Height(), 48);
    EXPECT_EQ(level.PixelDimension(), 1);
  }
}

TEST(RunCliTest, ImagesThatCannotBeLoadedEndTheRunWithStatus1) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("magic.ppm"), "Q6\n3 2\n255\n" + std::string(18, '\x01'));
  WriteFile(dir.File("short.ppm"), "P6\n3 2\n255\n" + std::string(17, '\x01'));
  WriteFile(dir.File("picture.png"), kBlackWhite3x2);
  for (const char* input : {"missing.ppm", "magic.ppm", "short.ppm", "picture.png"}) {
    SCOPED_TRACE(input);
    const std::set<std::string> before = dir.Names();
    const CRun run = RunQuarrow(dir, {input, "out_%02d.ppm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Banner() + "Could not load input image " + input + "!\n");
    EXPECT_EQ(dir.Names(), before);
  }
}

TEST(RunCliTest, ImageSmallerThanTwoByTwoIsRefusedByTheBuild) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("tiny.ppm"), "P6\n1 3\n255\n" + std::string(9, '\x05'));
  const CRun run = RunQuarrow(dir, {"tiny.ppm", "out_%02d.ppm"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out.substr(Banner().size()));
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "Input image: tiny.ppm, 1 x 3");
  EXPECT_EQ(lines[4], "Error loading image, creating pyramid or unspported colorspace");
  EXPECT_TRUE(std::regex_match(lines[5], kTotalTimeLine)) << lines[5];
  EXPECT_EQ(dir.Names(), std::set<std::string>{"tiny.ppm"});
}

TEST(RunCliTest, LevelImagesThatCannotBeWrittenEndTheRunWithStatus1) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("in.ppm"), kBlackWhite3x2);
  // A folder in the place of the first level image.
  std::filesystem::create_directory(dir.File("out_01.ppm"));
  const CRun run = RunQuarrow(dir, {"in.ppm", "out_%02d.ppm", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\nCould not write level image out_01.ppm!\n"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out_01.ppm")));
  // The level's other files are still written.
  EXPECT_TRUE(std::filesystem::exists(dir.File("out_01.ppm.bsi")));
  EXPECT_EQ(ReadFile(dir.File("out_00.ppm.sil")), "out_01.ppm.bsi\n");
}

TEST(RunCliTest, SegmentIndexFileThatCannotBeWrittenEndsTheRunWithStatus1) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("in.ppm"), kBlackWhite3x2);
  // A folder in the place of the first segment-index file.
  std::filesystem::create_directory(dir.File("out_01.ppm.bsi"));
  const CRun run = RunQuarrow(dir, {"in.ppm", "out_%02d.ppm", "1"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(ReadFile(dir.File("out_01.ppm")), kBlackWhite3x2);  // the images are still written
}

}  // namespace
