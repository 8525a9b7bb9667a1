#include "image/image.h"

#include "support/Files.h"
#include "support/ImageChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::CLoadCase;
using testsupport::CRefusedCase;
using testsupport::ExpectRefused;
using testsupport::OneTo;
using testsupport::ReadFile;
using testsupport::Samples;
using testsupport::TempFolder;
using testsupport::WriteFile;

typedef image::TImage<unsigned char> IMAGE;

const std::string kOneTo18 =
    Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
// The 3 by 2 colour image with pixels (1,2,3) (4,5,6) (7,8,9) in the first row
// and (10,11,12) (13,14,15) (16,17,18) in the second.
const std::string kRawColour3x2 = "P6\n3 2\n255\n" + kOneTo18;
const std::string kPlainColour3x2 =
    "P3\n# a comment line\n3 2\n255\n1 2 3  4 5 6  7 8 9\n10 11 12 13 14 15 16 17 18\n";
// A 2 by 3 grey image: rows (1 2), (3 4), (5 6).
const std::string kRawGrey2x3 = "P5\n2 3\n255\n" + Bytes({1, 2, 3, 4, 5, 6});
const std::string kPlainGrey2x3 = "P2\n2 3\n255\n1 2\n3 4\n5 6";  // no final line end

TEST(LoadImageTest, ReadsGreyAndColourAnymapsInRowOrder) {
  const CLoadCase cases[] = {
      {"raw.ppm", kRawColour3x2, 3, 2, 3, OneTo(18)},
      {"plain.ppm", kPlainColour3x2, 3, 2, 3, OneTo(18)},
      {"raw.pgm", kRawGrey2x3, 2, 3, 1, OneTo(6)},
      {"plain.pgm", kPlainGrey2x3, 2, 3, 1, OneTo(6)},
      // Upper-case extensions select the same reader; the kind of image comes
      // from the magic, not from the extension.
      {"upper.PPM", kRawColour3x2, 3, 2, 3, OneTo(18)},
      {"upper.Pgm", kPlainGrey2x3, 2, 3, 1, OneTo(6)},
      {"colour.pnm", kRawColour3x2, 3, 2, 3, OneTo(18)},
      {"colour-named.pgm", kRawColour3x2, 3, 2, 3, OneTo(18)},
      // Sizes and maximum value on one line; bytes after the pixel data are ignored.
      {"oneline.ppm", "P6\n3 2 255\n" + kOneTo18 + "xyz", 3, 2, 3, OneTo(18)},
      // A maximum value below 255 keeps the samples as they are.
      {"max15.pgm", "P2\n2 1\n15\n0 15\n", 2, 1, 1, {0, 15}},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const CLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    IMAGE img;
    ASSERT_TRUE(image::LoadImage(dir.File(c.name).c_str(), img));
    EXPECT_EQ(img.Width(), c.width);
    EXPECT_EQ(img.Height(), c.height);
    EXPECT_EQ(img.PixelDimension(), c.channels);
    EXPECT_EQ(Samples(img), c.samples);
    EXPECT_EQ(img.Data(), img.mBuffer.data());
  }
}

TEST(LoadImageTest, ReadsTheBundledSamples) {
  const std::string samples = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/";
  IMAGE colour, grey;
  ASSERT_TRUE(image::LoadImage((samples + "rocket_64x43.ppm").c_str(), colour));
  EXPECT_EQ(colour.Width(), 64);
  EXPECT_EQ(colour.Height(), 43);
  EXPECT_EQ(colour.PixelDimension(), 3);
  ASSERT_TRUE(image::LoadImage((samples + "clock_64x48.pgm").c_str(), grey));
  EXPECT_EQ(grey.Width(), 64);
  EXPECT_EQ(grey.Height(), 48);
  EXPECT_EQ(grey.PixelDimension(), 1);
  // The pixel data is the file's tail, byte for byte.
  const std::string file = ReadFile(samples + "clock_64x48.pgm");
  const std::string tail = file.substr(file.size() - 64 * 48);
  EXPECT_EQ(std::string(grey.mBuffer.begin(), grey.mBuffer.end()), tail);
}

TEST(LoadImageTest, RefusesWhatItCannotReadAndLeavesTheImageAsItWas) {
  const CRefusedCase cases[] = {
      {"missing.ppm", ""},
      {"magic.ppm", "Q6\n3 2\n255\n" + kOneTo18},
      {"text.ppm", "hello world\n"},
      {"empty-file.ppm", std::string()},
      {"no-sizes.pgm", "P5\n# only a comment\n"},
      {"bitmap.pgm", "P1\n2 1\n0 1\n"},
      {"rawbitmap.pgm", "P4\n8 1\n" + Bytes({0x55})},
      {"pam.pnm", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n" + Bytes({7})},
      {"sixteen.pgm", "P5\n1 1\n65535\n" + Bytes({1, 2})},
      {"zero-width.pgm", "P5\n0 2\n255\n"},
      {"zero-height.ppm", "P3\n2 0\n255\n"},
      {"huge.pgm", "P5\n100000 100000\n255\n" + Bytes({1, 2, 3})},
      {"raw-short.ppm", kRawColour3x2.substr(0, kRawColour3x2.size() - 1)},
      {"raw-nodata.pgm", "P5\n2 3\n255\n"},
      {"plain-short.ppm", "P3\n3 2\n255\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"},
      {"plain-garbage.pgm", "P2\n2 3\n255\n1 2 3 x 5 6\n"},
      {"plain-range.pgm", "P2\n2 1\n100\n50 101\n"},
      {"plain-negative.pgm", "P2\n2 1\n255\n-1 4\n"},
      // The format is chosen by the extension: other names are refused even
      // when their content is a valid anymap.
      {"colour.png", kRawColour3x2},
      {"noextension", kRawColour3x2},
      {"dot.ppm.bak", kRawColour3x2},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const CRefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "missing.ppm") WriteFile(dir.File(c.name), c.content);
    ExpectRefused(dir.File(c.name));
  }
  IMAGE img;
  EXPECT_FALSE(image::LoadImage(nullptr, img));
  EXPECT_FALSE(image::LoadImage(dir.File("").c_str(), img));  // a folder
}

TEST(SaveImageTest, RoundTripsGreyAndColourImages) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("in.ppm"), kPlainColour3x2);
  WriteFile(dir.File("in.pgm"), kPlainGrey2x3);
  const char* pairs[][2] = {{"in.ppm", "out.ppm"}, {"in.ppm", "out.PNM"},
                            {"in.pgm", "out.pgm"}, {"in.pgm", "out.pnm"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    IMAGE original, again;
    ASSERT_TRUE(image::LoadImage(dir.File(pair[0]).c_str(), original));
    ASSERT_TRUE(image::SaveImage(dir.File(pair[1]).c_str(), original));
    ASSERT_TRUE(image::LoadImage(dir.File(pair[1]).c_str(), again));
    EXPECT_EQ(again.Width(), original.Width());
    EXPECT_EQ(again.Height(), original.Height());
    EXPECT_EQ(again.PixelDimension(), original.PixelDimension());
    EXPECT_EQ(Samples(again), Samples(original));
  }
  // What a raw anymap with maximum 255 holds, byte for byte.
  EXPECT_EQ(ReadFile(dir.File("out.ppm")), kRawColour3x2);
  EXPECT_EQ(ReadFile(dir.File("out.PNM")), kRawColour3x2);
  EXPECT_EQ(ReadFile(dir.File("out.pgm")), kRawGrey2x3);
  EXPECT_EQ(ReadFile(dir.File("out.pnm")), kRawGrey2x3);
}

TEST(SaveImageTest, ExtensionDecidesBetweenGreyAndColourMaps) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  unsigned char grey[] = {0, 128, 255};
  const image::TImagePointer<unsigned char> greyView(3, 1, 1, grey);
  // Pure red, green, blue and a colour whose luma 0.299*100 + 0.587*150 +
  // 0.114*200 = 140.75 rounds up, then a grey that stays itself.
  unsigned char colour[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 100, 150, 200, 77, 77, 77};
  const image::TImagePointer<unsigned char> colourView(5, 1, 3, colour);

  ASSERT_TRUE(image::SaveImage(dir.File("grey.ppm").c_str(), greyView));
  EXPECT_EQ(ReadFile(dir.File("grey.ppm")),
            "P6\n3 1\n255\n" + Bytes({0, 0, 0, 128, 128, 128, 255, 255, 255}));
  ASSERT_TRUE(image::SaveImage(dir.File("grey.PPM").c_str(), greyView));
  EXPECT_EQ(ReadFile(dir.File("grey.PPM")), ReadFile(dir.File("grey.ppm")));

  // 0.299*255 = 76.245, 0.587*255 = 149.685, 0.114*255 = 29.07.
  ASSERT_TRUE(image::SaveImage(dir.File("colour.pgm").c_str(), colourView));
  EXPECT_EQ(ReadFile(dir.File("colour.pgm")), "P5\n5 1\n255\n" + Bytes({76, 150, 29, 141, 77}));

  ASSERT_TRUE(image::SaveImage(dir.File("colour.ppm").c_str(), colourView));
  EXPECT_EQ(ReadFile(dir.File("colour.ppm")),
            "P6\n5 1\n255\n" + std::string(reinterpret_cast<char*>(colour), sizeof colour));
}

TEST(SaveImageTest, ReportsFilesThatCannotBeWritten) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  unsigned char samples[] = {1, 2, 3, 4, 5, 6};
  const image::TImagePointer<unsigned char> grey(6, 1, 1, samples);
  const image::TImagePointer<unsigned char> twoChannels(3, 1, 2, samples);
  const image::TImagePointer<unsigned char> empty;

  EXPECT_FALSE(image::SaveImage(dir.File("no/such/folder/out.pgm").c_str(), grey));
  EXPECT_FALSE(image::SaveImage(dir.File("out.tif").c_str(), grey));
  EXPECT_FALSE(image::SaveImage(dir.File("out").c_str(), grey));
  EXPECT_FALSE(image::SaveImage(dir.File("two.pnm").c_str(), twoChannels));
  EXPECT_FALSE(image::SaveImage(dir.File("empty.pgm").c_str(), empty));
  EXPECT_FALSE(image::SaveImage(nullptr, grey));
  EXPECT_FALSE(std::filesystem::exists(dir.File("two.pnm")));

  // A device that is always full: the write fails at the end, and the
  // device is left alone (only a partly written regular file is removed).
  if (std::filesystem::exists("/dev/full")) {
    ASSERT_EQ(symlink("/dev/full", dir.File("full.pgm").c_str()), 0);
    EXPECT_FALSE(image::SaveImage(dir.File("full.pgm").c_str(), grey));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("full.pgm")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }

  // A folder without write permission (root may write anyway, so only
  // when the folder really refuses a file).
  std::filesystem::create_directory(dir.File("locked"));
  chmod(dir.File("locked").c_str(), 0500);
  if (access(dir.File("locked").c_str(), W_OK) != 0) {
    EXPECT_FALSE(image::SaveImage(dir.File("locked/out.pgm").c_str(), grey));
  }
  chmod(dir.File("locked").c_str(), 0700);
}

}  // namespace
