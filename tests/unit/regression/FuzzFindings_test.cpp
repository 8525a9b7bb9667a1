// Inputs that fuzzing found faults with, and a replay of every kept input
// (the findings in tests/data/regression/TARGET/ and the seeds in
// fuzz/corpus/TARGET/) through the checks that the fuzz targets make, so
// that the normal builds, the sanitizer build among them, hold the readers
// to the same rules as the fuzzer does.

#include <gtest/gtest.h>

// A failed check fails the test and ends the check function, as it must.
#define FUZZ_CHECK(condition) \
  do {                        \
    ASSERT_TRUE(condition);   \
  } while (0)
#include "../../../fuzz/FuzzChecks.h"
#include "support/Files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

const std::string kFindings = std::string(QUARROW_TEST_DATA_DIR) + "/regression/";
const std::string kSeeds = std::string(QUARROW_TEST_DATA_DIR) + "/../../fuzz/corpus/";

/// The files kept for one fuzz target, findings first, in name order.
std::vector<std::string> KeptInputs(const std::string& target) {
  std::vector<std::string> paths;
  for (const std::string& folder : {kFindings + target, kSeeds + target}) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
      if (entry.is_regular_file()) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    paths.insert(paths.end(), names.begin(), names.end());
  }
  return paths;
}

typedef void (*CHECK)(const std::uint8_t*, std::size_t);

void CheckAnymap(const std::uint8_t* d, std::size_t n) { fuzz::CheckImageLoader(d, n, "pnm"); }
void CheckJpeg(const std::uint8_t* d, std::size_t n) { fuzz::CheckImageLoader(d, n, "jpg"); }
void CheckPng(const std::uint8_t* d, std::size_t n) {
  const std::string png = fuzz::WithPngCrcsMended(d, n);
  fuzz::CheckImageLoader(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), "png");
}

TEST(FuzzFindingsTest, EveryKeptInputPassesItsTargetsChecks) {
  const struct {
    const char* target;
    CHECK check;
  } targets[] = {
      {"image_loader", CheckAnymap},          {"png_loader", CheckPng},
      {"jpeg_loader", CheckJpeg},             {"bsi_reader", fuzz::CheckBsiReader},
      {"seg_reader", fuzz::CheckSegReader},   {"command_line", fuzz::CheckCommandLine},
      {"hierarchy_reader", fuzz::CheckHierarchyReader},
      {"score_table", fuzz::CheckScoreTable},
  };
  for (const auto& t : targets) {
    const std::vector<std::string> inputs = KeptInputs(t.target);
    EXPECT_FALSE(inputs.empty()) << "no seeds for " << t.target;
    for (const std::string& path : inputs) {
      SCOPED_TRACE(path);
      const std::string bytes = ReadFile(path);
      t.check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

// A JPEG whose frame header is sound but whose scan makes libjpeg give up
// (an error, not a warning) after decoding has started: the image library's
// handler jumps out of its loader past the row buffer it allocated, which
// then leaks. The file must be refused; the leak shows as a LeakSanitizer
// report when the sanitizer build of these tests exits.
TEST(FuzzFindingsTest, JpegThatFailsAfterDecodingStartedIsRefusedWithoutLeaking) {
  const std::string path = kFindings + "jpeg_loader/error-after-decoding-started.jpg";
  ASSERT_TRUE(fs::exists(path));
  image::TImage<unsigned char> target;
  target.Reset(2, 1, 1, 77);
  EXPECT_FALSE(image::LoadImage(path.c_str(), target));
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.mBuffer, std::vector<unsigned char>(2, 77));
}

// A 48-byte PNG whose zTXt chunk declares 1 128 484 890 bytes of data: libpng
// allocated and filled that much (1.1 GB, 1.8 s) before it found the file
// ended. The reader holds the whole file, so the chunk is refused before
// libpng sees it, with the sizes in the reason.
TEST(FuzzFindingsTest, PngChunkLongerThanTheFileIsRefusedBeforeLibpngAllocates) {
  const std::string path = kFindings + "png_loader/chunk-longer-than-the-file.png";
  ASSERT_EQ(ReadFile(path).size(), 48u);
  image::TImage<unsigned char> target;
  std::string reason;
  EXPECT_FALSE(image::LoadImage(path.c_str(), target, reason));
  EXPECT_EQ(reason,
            "the file ends early (truncated): its chunk 'zTXt' declares 1128484890 bytes of data, and 7 are left");
}

}  // namespace
