#include "_programs/RunDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Parallel.h"
#include "image/GaussianSmoothing.h"
#include "image/TImage.h"
#include "support/AllocationBudget.h"
#include "support/Files.h"
#include "support/RunFixtures.h"
#include "support/TempFolder.h"

namespace {

using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

/// A quiet run of `input` with the level files under `pattern`, drawing the
/// random numbers of a process of its own (rand from seed 1).
CRunParameters QuietParameters(const std::string& input, const std::string& pattern, std::int32_t k, double sigma,
                               std::int32_t minSize) {
  CRunParameters parameters;
  parameters.mInputFile = input;
  parameters.mOutputPattern = pattern;
  parameters.mK = k;
  parameters.mQuiet = true;
  parameters.mSigma = sigma;
  parameters.mMinSize.mPixels = minSize;
  return parameters;
}

CRunOutcome QuietRun(const std::string& input, const std::string& pattern, std::int32_t k, double sigma,
                     std::int32_t minSize) {
  const CRunParameters parameters = QuietParameters(input, pattern, k, sigma, minSize);
  std::srand(1);
  return RunSegmentation(parameters);
}

/// The file of level `level` under a pattern such as "dir/a_%02d.ppm".
std::string LevelFile(const std::string& pattern, int level, const char* suffix = "") {
  char name[1024];
  std::snprintf(name, sizeof name, pattern.c_str(), level);
  return std::string(name) + suffix;
}

/// The distinct region indexes of a segment-index file (16 header bytes,
/// then one little-endian 32-bit index per pixel).
std::set<std::int32_t> RegionsOf(const std::string& bsiBytes) {
  std::set<std::int32_t> regions;
  for (std::size_t at = 16; at + 4 <= bsiBytes.size(); at += 4) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bsiBytes.data() + at);
    regions.insert(static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24));
  }
  return regions;
}

// A run with a sigma builds the same pyramid as a run without one on the
// image smoothed beforehand: the smoothing changes the loaded pixels and
// nothing else. A run without smoothing gives other levels, so the sigma was
// not lost on the way.
TEST(RunDriverTest, SigmaSmoothsTheLoadedPixelsBeforeTheBuild) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  runfixtures::CImageFixture fixture = runfixtures::NoisyColour(12, 9);
  WriteFile(dir.File("a.ppm"), fixture.Pnm());
  image::TImage<unsigned char> smoothed;
  smoothed.Reset(fixture.width, fixture.height, 3, 0);
  std::memcpy(smoothed.Data(), fixture.pixels.data(), fixture.pixels.size());
  image::SmoothGaussian(smoothed, 0.8);
  ASSERT_NE(smoothed.mBuffer, fixture.pixels);
  runfixtures::CImageFixture presmoothed = fixture;
  presmoothed.pixels = smoothed.mBuffer;
  WriteFile(dir.File("b.ppm"), presmoothed.Pnm());

  ASSERT_EQ(QuietRun(dir.File("a.ppm"), dir.File("a_%02d.ppm"), 40, 0.8, 0).ExitStatus(), exit_success);
  ASSERT_EQ(QuietRun(dir.File("b.ppm"), dir.File("b_%02d.ppm"), 40, 0.0, 0).ExitStatus(), exit_success);
  ASSERT_EQ(QuietRun(dir.File("a.ppm"), dir.File("c_%02d.ppm"), 40, 0.0, 0).ExitStatus(), exit_success);
  int level = 1;
  bool differsFromUnsmoothed = false;
  for (; !ReadFile(LevelFile(dir.File("a_%02d.ppm"), level, ".bsi")).empty(); ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_EQ(ReadFile(LevelFile(dir.File("a_%02d.ppm"), level, ".bsi")),
              ReadFile(LevelFile(dir.File("b_%02d.ppm"), level, ".bsi")));
    EXPECT_EQ(ReadFile(LevelFile(dir.File("a_%02d.ppm"), level)), ReadFile(LevelFile(dir.File("b_%02d.ppm"), level)));
    if (ReadFile(LevelFile(dir.File("a_%02d.ppm"), level, ".bsi")) !=
        ReadFile(LevelFile(dir.File("c_%02d.ppm"), level, ".bsi"))) {
      differsFromUnsmoothed = true;
    }
  }
  EXPECT_GT(level, 2);
  EXPECT_TRUE(ReadFile(LevelFile(dir.File("b_%02d.ppm"), level, ".bsi")).empty()) << "b has more levels";
  EXPECT_TRUE(differsFromUnsmoothed);
}

// The single white pixel of a black 3 by 3 image stays apart with K = 100,
// and joins the rest with a minimum region size of 2.
TEST(RunDriverTest, MinimumSizeReachesTheBuild) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("dot.pgm"), std::string("P5\n3 3\n255\n") + std::string("\0\0\0\0\xff\0\0\0\0", 9));
  const struct {
    std::int32_t minSize;
    std::size_t topRegions;
  } cases[] = {{0, 2}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "min size " << c.minSize);
    const std::string pattern = dir.File("m" + std::to_string(c.minSize) + "_%02d.pgm");
    ASSERT_EQ(QuietRun(dir.File("dot.pgm"), pattern, 100, 0.0, c.minSize).ExitStatus(), exit_success);
    int top = 1;
    while (!ReadFile(LevelFile(pattern, top + 1, ".bsi")).empty()) ++top;
    EXPECT_EQ(RegionsOf(ReadFile(LevelFile(pattern, top, ".bsi"))).size(), c.topRegions);
  }
}

/// The files in a folder, by name, with their bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// Memory that runs out at any allocation of a run, on the build's thread or
// the level writer's, ends the run with status 1 and one line that says so.
// What the run wrote is whole: its list names the first levels of the run
// that had the memory, every file there has that run's bytes, and a level
// image is there only for a listed level.
TEST(RunDriverTest, RunningOutOfMemoryAnywhereEndsTheRunInOneLineWithWholeFiles) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string input = dir.File("in.ppm");
  WriteFile(input, runfixtures::NoisyColour(12, 9).Pnm());
  const std::string memoryLine = "Could not build the pyramid of " + input + ": not enough memory!";
  const std::string loadLines =
      "Could not load input image " + input + "!\nquarrow: cannot read '" + input + "': not enough memory\n";
  // With two threads the level writer has a thread of its own, and writing
  // a PNG file allocates there.
  const struct {
    int threads;
    const char* extension;
    std::size_t runs;
  } cases[] = {{1, "ppm", 200}, {2, "png", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, ." << c.extension);
    quarrow::SetThreadCount(c.threads);
    const std::string wholeFolder = dir.File(std::string("whole-") + c.extension);
    const std::string pattern = std::string("/a_%02d.") + c.extension;
    const std::string list = std::string("a_00.") + c.extension + ".sil";
    std::filesystem::create_directory(wholeFolder);
    const std::size_t before = testsupport::AllocationCount();
    ASSERT_EQ(QuietRun(input, wholeFolder + pattern, 40, 0.0, 0).ExitStatus(), exit_success);
    const std::size_t allocations = testsupport::AllocationCount() - before;
    const std::map<std::string, std::string> whole = FilesIn(wholeFolder);
    const std::vector<std::string> levels = Lines(whole.at(list));
    ASSERT_GE(levels.size(), 3u);

    const std::size_t step = std::max<std::size_t>(1, allocations / c.runs);
    for (std::size_t granted = 0; granted < allocations; granted += step) {
      SCOPED_TRACE(testing::Message() << granted << " of " << allocations << " allocations granted");
      const std::string folder = dir.File("run");
      std::filesystem::create_directory(folder);
      const CRunParameters parameters = QuietParameters(input, folder + pattern, 40, 0.0, 0);
      ::testing::internal::CaptureStderr();
      CRunOutcome outcome;
      bool ranOut = false;
      std::srand(1);
      {
        testsupport::CAllocationBudget budget(granted);
        outcome = RunSegmentation(parameters);
        ranOut = budget.RanOut();
      }
      const std::string err = ::testing::internal::GetCapturedStderr();
      std::map<std::string, std::string> files = FilesIn(folder);
      std::filesystem::remove_all(folder);
      if (!ranOut) {  // with two threads, the allocations vary a little
        EXPECT_EQ(outcome.ExitStatus(), exit_success) << err;
        EXPECT_TRUE(files == whole) << files.size() << " files, " << whole.size() << " in the whole run";
        continue;
      }
      EXPECT_EQ(outcome.ExitStatus(), exit_run_failed);
      if (err != loadLines) {
        EXPECT_EQ(err, memoryLine + "\n");
      }

      const std::vector<std::string> listed = Lines(files[list]);
      files.erase(list);
      ASSERT_LE(listed.size(), levels.size());
      EXPECT_TRUE(std::equal(listed.begin(), listed.end(), levels.begin()));
      for (const std::string& bsi : listed) {
        EXPECT_TRUE(files[bsi] == whole.at(bsi)) << bsi;
        const std::string image = bsi.substr(0, bsi.size() - 4);
        if (files.count(image)) {
          EXPECT_TRUE(files[image] == whole.at(image)) << image;
        }
        files.erase(bsi);
        files.erase(image);
      }
      EXPECT_TRUE(files.empty()) << files.size() << " files not listed, first " << files.begin()->first;
    }
  }
  quarrow::SetThreadCount(0);
}

}  // namespace
