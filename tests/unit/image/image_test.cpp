#include "image/image.h"

#include "support/Files.h"
#include "support/ImageChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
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

TEST(LoadImageTest, AcceptsEveryHeaderOfTheNetpbmForm) {
  // Magic, then whitespace-separated width, height and maximum value, with
  // comments wherever whitespace may be, then one whitespace character.
  const std::string longComment = "#" + std::string(20000, 'c') + "\n";
  const CLoadCase cases[] = {
      {"all-on-one-line.ppm", "P6 3 2 255\n" + kOneTo18, 3, 2, 3, OneTo(18)},
      {"sizes-and-max.pgm", "P5\n2 3 255\n" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3, 1, OneTo(6)},
      {"tabs.pgm", "P5\t2\t3\t255\t" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3, 1, OneTo(6)},
      {"crlf.pgm", "P5\r\n2 3\r\n255\r" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3, 1, OneTo(6)},
      {"comment-between.ppm", "P6\n3 # the height follows\n2\n255\n" + kOneTo18, 3, 2, 3, OneTo(18)},
      {"comment-after-magic.pgm", "P5# no space\n2 3\n255\n" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3, 1,
       OneTo(6)},
      {"long-comment.pgm", "P5\n" + longComment + "2 3\n255\n" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3, 1,
       OneTo(6)},
      // A comment right after the maximum value: its line end is the one
      // whitespace character, so the samples start on the next line.
      {"comment-after-max.pgm", "P5\n2 3\n255# then the samples\n" + Bytes({1, 2, 3, 4, 5, 6}), 2, 3,
       1, OneTo(6)},
      // The single whitespace character may itself be a space or a digit
      // may follow: 32 and 10 are samples here.
      {"samples-look-like-text.pgm", "P5 2 1 255 \x20\n", 2, 1, 1, {32, 10}},
      {"plain-one-line.pgm", "P2 2 3 255 1 2 3 4 5 6", 2, 3, 1, OneTo(6)},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const CLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    IMAGE img;
    std::string reason;
    ASSERT_TRUE(image::LoadImage(dir.File(c.name).c_str(), img, reason)) << reason;
    EXPECT_EQ(img.Width(), c.width);
    EXPECT_EQ(img.Height(), c.height);
    EXPECT_EQ(img.PixelDimension(), c.channels);
    EXPECT_EQ(Samples(img), c.samples);
    std::int32_t width = 0, height = 0, channels = 0;
    ASSERT_TRUE(image::ReadImageSize(dir.File(c.name).c_str(), width, height, channels));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(channels, c.channels);
  }
}

/// A file that must be refused, and a part of the reason given.
struct CReasonCase {
  const char* name;
  std::string content;
  const char* reason;
};

void ExpectRefusedFor(const TempFolder& dir, const CReasonCase& c) {
  SCOPED_TRACE(c.name);
  WriteFile(dir.File(c.name), c.content);
  ExpectRefused(dir.File(c.name));
  IMAGE img;
  std::string reason;
  EXPECT_FALSE(image::LoadImage(dir.File(c.name).c_str(), img, reason));
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
}

TEST(LoadImageTest, RefusesHeaderNumbersThatDoNotFitAndSaysWhy) {
  // Each of these was once read modulo 2^32 (6 by 4, a maximum value of 1)
  // or with a default (255 for a maximum value that is no number).
  const CReasonCase cases[] = {
      {"wraps-to-6.ppm", "P6\n4294967302 4\n255\n" + std::string(72, '\x01'),
       "the width 4294967302 does not fit"},
      {"max-wraps-to-1.pgm", "P5\n2 2\n4294967297\n" + Bytes({1, 0, 1, 0}),
       "the maximum value 4294967297 does not fit"},
      {"max-not-a-number.pgm", "P5\n2 2\nabc\n" + Bytes({1, 2, 3, 4}), "the maximum value is not a number"},
      {"max-with-letters.pgm", "P5\n2 2\n255x\n" + Bytes({1, 2, 3, 4}), "the maximum value is not a number"},
      {"width-2-to-31.pgm", "P5\n2147483648 1\n255\n", "the width 2147483648 does not fit"},
      {"height-many-digits.pgm", "P5\n1 99999999999999999999999999\n255\n",
       "the height 99999999999999999999... does not fit"},
      {"max-above-16-bits.pgm", "P5\n1 1\n65536\n" + Bytes({1, 2}), "the maximum value 65536 does not fit"},
      {"no-separator-after-magic.pgm", "P52 3\n255\n" + Bytes({1, 2, 3, 4, 5, 6}), "the width is not a number"},
      {"ends-in-header.pgm", "P5\n2 3\n", "the header ends before the maximum value"},
      {"sixteen.pgm", "P5\n1 1\n65535\n" + Bytes({1, 2}), "16-bit samples (maximum value 65535)"},
      {"zero-max.pgm", "P5\n1 1\n0\n" + Bytes({0}), "the maximum value is 0"},
      {"no-pixels.ppm", "P6\n0 2\n255\n", "an image without pixels (0 x 2)"},
      {"too-many.pgm", "P5\n65536 65536\n255\n", "too many samples"},
      {"truncated.ppm", kRawColour3x2.substr(0, kRawColour3x2.size() - 1),
       "truncated pixel data: 17 of 18 bytes for 3 x 2 pixels"},
      {"plain-truncated.pgm", "P2\n2 3\n255\n1 2 3 4 5", "truncated pixel data: 9 of at least 11 bytes"},
      {"plain-short.pgm", "P2\n2 3\n255\n1 2 3 4 5         ", "truncated pixel data: 5 of 6 samples"},
      {"plain-above-max.pgm", "P2\n2 1\n100\n50 101\n", "sample 2 is above the maximum value 100"},
      // Raw samples are held to the maximum value as plain ones are. CImg's
      // volume form "W H D" then the maximum value is read by the netpbm
      // rule as maximum value 3, and the line "255" as samples.
      {"raw-above-max.pgm", "P5\n2 1\n15\n" + Bytes({15, 16}), "sample 2 is 16, above the maximum value 15"},
      {"volume.pgm", "P5\n2 2 3\n255\n" + std::string(12, '\x01'), "sample 1 is 50, above the maximum value 3"},
      {"bitmap.pgm", "P4\n8 1\n" + Bytes({0x55}), "a bitmap (P4)"},
      {"pam.pnm", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n" + Bytes({1, 2, 3, 4}), "a PAM file (P7)"},
      {"not-a-map.ppm", "hello\n", "not a PGM or PPM file"},
      {"picture.tif", kRawColour3x2, "the name does not end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg"},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const CReasonCase& c : cases) ExpectRefusedFor(dir, c);
  IMAGE img;
  std::string reason;
  EXPECT_FALSE(image::LoadImage(dir.File("missing.pgm").c_str(), img, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(LoadImageTest, RefusesDevicesFifosAndFoldersWithoutReadingThem) {
  // /dev/zero would be read without end, /dev/urandom never ends a JPEG,
  // and a FIFO without a writer would block the open for ever.
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  std::vector<std::pair<std::string, std::string>> inputs;  // name, what it is
  if (std::filesystem::exists("/dev/zero")) {
    ASSERT_EQ(symlink("/dev/zero", dir.File("zero.png").c_str()), 0);
    inputs.push_back({"zero.png", "a character device"});
  }
  if (std::filesystem::exists("/dev/urandom")) {
    ASSERT_EQ(symlink("/dev/urandom", dir.File("random.jpg").c_str()), 0);
    inputs.push_back({"random.jpg", "a character device"});
  }
  ASSERT_EQ(mkfifo(dir.File("fifo.ppm").c_str(), 0600), 0);
  inputs.push_back({"fifo.ppm", "a FIFO"});
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.pgm")));
  inputs.push_back({"folder.pgm", "a folder"});
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.first);
    const std::string path = dir.File(input.first);
    ExpectRefused(path);
    IMAGE img;
    std::string reason;
    EXPECT_FALSE(image::LoadImage(path.c_str(), img, reason));
    EXPECT_EQ(reason, "not a regular file but " + input.second);
    std::int32_t width = -1, height = -1, channels = -1;
    EXPECT_FALSE(image::ReadImageSize(path.c_str(), width, height, channels));
    EXPECT_EQ(width, -1);
  }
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
