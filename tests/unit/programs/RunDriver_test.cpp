#include "_programs/RunDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "image/GaussianSmoothing.h"
#include "image/TImage.h"
#include "support/Files.h"
#include "support/RunFixtures.h"
#include "support/TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

/// A quiet run of `input` with the level files under `pattern`, drawing the
/// random numbers of a process of its own (rand from seed 1).
CRunOutcome QuietRun(const std::string& input, const std::string& pattern, std::int32_t k, double sigma,
                     std::int32_t minSize) {
  CRunParameters parameters;
  parameters.mInputFile = input;
  parameters.mOutputPattern = pattern;
  parameters.mK = k;
  parameters.mQuiet = true;
  parameters.mSigma = sigma;
  parameters.mMinSize = minSize;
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

}  // namespace
