// PNG and JPEG files: what loads and with how many channels, what is
// refused (truncated and damaged files among it), and what SaveImage writes.
// PNG fixtures are built here from their parts with zlib, independently of
// the program's own writer.

#include "image/image.h"

#include "support/Files.h"
#include "support/ImageChecks.h"
#include "support/PngParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::BigEndian32;
using testsupport::Bytes;
using testsupport::CLoadCase;
using testsupport::CRefusedCase;
using testsupport::ExpectRefused;
using testsupport::kPngSignature;
using testsupport::OneTo;
using testsupport::PngChunk;
using testsupport::ReadFile;
using testsupport::Samples;
using testsupport::TempFolder;
using testsupport::WriteFile;

typedef image::TImage<unsigned char> IMAGE;

// --- PNG files from their parts

std::string Ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                 int interlace = 0) {
  return PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) +
                           Bytes({depth, colourType, 0, 0, interlace}));
}

std::string Zlib(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&out[0]), &size,
                     reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
            Z_OK);
  out.resize(size);
  return out;
}

/// Rows of packed samples, each behind filter type 0 (none).
std::string Unfiltered(const std::vector<std::string>& rows) {
  std::string raw;
  for (const std::string& row : rows) raw += std::string(1, '\0') + row;
  return raw;
}

const std::string kIend = PngChunk("IEND", "");

/// A PNG file: signature, IHDR, the chunks in `before`, one IDAT with the
/// compressed `raw` image data, IEND.
std::string Png(const std::string& ihdr, const std::string& raw, const std::string& before = "") {
  return kPngSignature + ihdr + before + PngChunk("IDAT", Zlib(raw)) + kIend;
}

/// The Adam7 passes of an 8-bit image with `channels` bytes per pixel, each
/// row behind filter type 0: the image data of an interlaced file.
std::string Adam7(int width, int height, int channels, const std::string& pixels) {
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::string raw;
  for (const auto& p : passes) {
    if (p[0] >= width || p[1] >= height) continue;  // an empty pass has no rows
    for (int y = p[1]; y < height; y += p[3]) {
      raw += '\0';
      for (int x = p[0]; x < width; x += p[2]) raw += pixels.substr((y * width + x) * channels, channels);
    }
  }
  return raw;
}

const std::string kRgb3x2 = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
const std::string kPalette3 = PngChunk("PLTE", Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90}));

TEST(LoadPngTest, ReadsGreyColourAndPaletteImages) {
  const CLoadCase cases[] = {
      {"grey8.png", Png(Ihdr(3, 2, 8, 0), Unfiltered({Bytes({1, 2, 3}), Bytes({4, 5, 6})})), 3, 2,
       1, OneTo(6)},
      {"rgb8.png", Png(Ihdr(3, 2, 8, 2), Unfiltered({kRgb3x2.substr(0, 9), kRgb3x2.substr(9)})),
       3, 2, 3, OneTo(18)},
      {"upper.PNG", Png(Ihdr(3, 2, 8, 2), Unfiltered({kRgb3x2.substr(0, 9), kRgb3x2.substr(9)})),
       3, 2, 3, OneTo(18)},
      // Adam7 spreads the six pixels over passes 1, 4, 6 and 7.
      {"interlaced.png", Png(Ihdr(3, 2, 8, 2, 1), Adam7(3, 2, 3, kRgb3x2)), 3, 2, 3, OneTo(18)},
      // Low bit depths: samples packed from the high bits, grey scaled to 0..255.
      {"grey1.png", Png(Ihdr(3, 1, 1, 0), Unfiltered({Bytes({0xA0})})), 3, 1, 1, {255, 0, 255}},
      {"grey4.png", Png(Ihdr(2, 1, 4, 0), Unfiltered({Bytes({0xF7})})), 2, 1, 1, {255, 119}},
      // Palette indexes 2, 0, 1 in two bits each (10 00 01 00).
      {"palette2.png", Png(Ihdr(3, 1, 2, 3), Unfiltered({Bytes({0x84})}), kPalette3), 3, 1, 3,
       {70, 80, 90, 10, 20, 30, 40, 50, 60}},
      // Alpha that is opaque everywhere is dropped.
      {"grey-alpha.png", Png(Ihdr(2, 1, 8, 4), Unfiltered({Bytes({5, 255, 9, 255})})), 2, 1, 1,
       {5, 9}},
      {"rgba.png", Png(Ihdr(1, 2, 8, 6), Unfiltered({Bytes({1, 2, 3, 255}), Bytes({4, 5, 6, 255})})),
       1, 2, 3, OneTo(6)},
      // Palette entry 1 is transparent, but no pixel uses it.
      {"trns-unused.png",
       Png(Ihdr(2, 1, 8, 3), Unfiltered({Bytes({0, 2})}), kPalette3 + PngChunk("tRNS", Bytes({255, 0}))),
       2, 1, 3, {10, 20, 30, 70, 80, 90}},
      // Ancillary chunks anywhere, image data split over two IDAT chunks.
      {"chunks.png",
       kPngSignature + Ihdr(2, 1, 8, 0) + PngChunk("tEXt", std::string("Comment\0hi", 10)) +
           PngChunk("IDAT", Zlib(Unfiltered({Bytes({7, 8})})).substr(0, 5)) +
           PngChunk("IDAT", Zlib(Unfiltered({Bytes({7, 8})})).substr(5)) + PngChunk("tIME", "1234567") +
           kIend + "bytes after the end",
       2, 1, 1, {7, 8}},
      // Samples are taken as stored: a gamma of 1.0, or an sRGB chunk, does
      // not change them (a gamma-correcting reader would give 136 for 64).
      {"gamma-linear.png",
       Png(Ihdr(4, 1, 8, 0), Unfiltered({Bytes({0, 64, 128, 200})}), PngChunk("gAMA", BigEndian32(100000))),
       4, 1, 1, {0, 64, 128, 200}},
      {"srgb-colour.png",
       Png(Ihdr(1, 1, 8, 2), Unfiltered({Bytes({64, 128, 200})}), PngChunk("sRGB", Bytes({0}))), 1, 1, 3,
       {64, 128, 200}},
      // What libpng ignores with a warning: a palette in a grey image, and
      // compressed data after the last row. The rows themselves are whole.
      {"palette-in-grey.png", Png(Ihdr(2, 1, 8, 0), Unfiltered({Bytes({7, 8})}), kPalette3), 2, 1, 1,
       {7, 8}},
      {"data-too-long.png", Png(Ihdr(2, 1, 8, 0), Unfiltered({Bytes({7, 8})}) + Bytes({0})), 2, 1, 1,
       {7, 8}},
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
  }
}

TEST(LoadPngTest, RefusesTransparencySixteenBitsAndBrokenStructure) {
  const std::string grey2x1 = Unfiltered({Bytes({7, 8})});
  const CRefusedCase cases[] = {
      {"alpha-254.png", Png(Ihdr(1, 2, 8, 6), Unfiltered({Bytes({1, 2, 3, 255}), Bytes({4, 5, 6, 254})}))},
      {"grey-alpha-0.png", Png(Ihdr(2, 1, 8, 4), Unfiltered({Bytes({5, 255, 9, 0})}))},
      // tRNS names grey value 8 transparent; the second pixel has it.
      {"trns-grey.png", Png(Ihdr(2, 1, 8, 0), grey2x1, PngChunk("tRNS", Bytes({0, 8})))},
      {"grey16.png", Png(Ihdr(1, 1, 16, 0), Unfiltered({Bytes({1, 2})}))},
      {"rgb16.png", Png(Ihdr(1, 1, 16, 2), Unfiltered({std::string(6, '\x01')}))},
      {"rgb-depth4.png", Png(Ihdr(1, 1, 4, 2), Unfiltered({Bytes({1, 2})}))},
      {"colour-type-5.png", Png(Ihdr(1, 1, 8, 5), Unfiltered({Bytes({1})}))},
      {"zero-width.png", Png(Ihdr(0, 1, 8, 0), Unfiltered({""}))},
      {"huge.png", Png(Ihdr(100000, 100000, 8, 0), Unfiltered({Bytes({1})}))},
      {"interlace-2.png", Png(Ihdr(2, 1, 8, 0, 2), grey2x1)},
      {"palette-missing.png", Png(Ihdr(2, 1, 8, 3), Unfiltered({Bytes({0, 1})}))},
      {"unknown-critical.png", Png(Ihdr(2, 1, 8, 0), grey2x1, PngChunk("ABCD", "x"))},
      {"second-header.png", Png(Ihdr(2, 1, 8, 0), grey2x1, Ihdr(2, 1, 8, 0))},
      {"no-image-data.png", kPngSignature + Ihdr(2, 1, 8, 0) + kIend},
      {"no-end.png", kPngSignature + Ihdr(2, 1, 8, 0) + PngChunk("IDAT", Zlib(grey2x1))},
      {"data-interrupted.png",
       kPngSignature + Ihdr(2, 1, 8, 0) + PngChunk("IDAT", Zlib(grey2x1).substr(0, 4)) +
           PngChunk("tEXt", std::string("a\0b", 3)) + PngChunk("IDAT", Zlib(grey2x1).substr(4)) + kIend},
      // Chunks and CRCs all correct, but the image data is wrong.
      {"rows-missing.png", Png(Ihdr(2, 2, 8, 0), grey2x1)},
      {"row-too-short.png", Png(Ihdr(3, 1, 8, 0), grey2x1)},
      {"filter-type-5.png", Png(Ihdr(2, 1, 8, 0), Bytes({5, 7, 8}))},
      {"not-zlib.png", kPngSignature + Ihdr(2, 1, 8, 0) + PngChunk("IDAT", "not a zlib stream") + kIend},
      {"anymap.png", "P5\n2 1\n255\n" + Bytes({7, 8})},
      {"empty.png", ""},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const CRefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    ExpectRefused(dir.File(c.name));
  }
}

TEST(LoadPngTest, RefusalsSayWhy) {
  const std::string grey2x1 = Unfiltered({Bytes({7, 8})});
  const std::string whole = Png(Ihdr(2, 1, 8, 0), grey2x1);
  std::string badCrc = whole;
  badCrc[whole.size() - 1 - 12] ^= 1;  // the last byte of the IDAT chunk's CRC
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"alpha.png", Png(Ihdr(2, 1, 8, 4), Unfiltered({Bytes({5, 255, 9, 0})})),
       "transparent pixels: pixel (1, 0) is not fully opaque"},
      {"grey16.png", Png(Ihdr(1, 1, 16, 0), Unfiltered({Bytes({1, 2})})), "16-bit samples"},
      {"huge.png", Png(Ihdr(100000, 100000, 8, 0), Unfiltered({Bytes({1})})), "too many pixels: 100000 x 100000"},
      // 20000 by 20000 grey pixels need 400 MB of rows; deflate cannot put
      // them in a file of a hundred bytes.
      {"claims-more.png", Png(Ihdr(20000, 20000, 8, 0), grey2x1),
       "the header claims 20000 x 20000 pixels, more than the file's"},
      {"cut.png", whole.substr(0, whole.size() - 5), "libpng: the file ends early (truncated)"},
      {"bad-crc.png", badCrc, "libpng:"},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    IMAGE img;
    std::string reason;
    EXPECT_FALSE(image::LoadImage(dir.File(c.name).c_str(), img, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST(LoadPngTest, EveryTruncationAndEveryFlippedBitIsRefused) {
  const std::string file = Png(Ihdr(3, 2, 8, 2), Unfiltered({kRgb3x2.substr(0, 9), kRgb3x2.substr(9)}));
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.File("damaged.png");
  WriteFile(path, file);
  IMAGE whole;
  ASSERT_TRUE(image::LoadImage(path.c_str(), whole));  // the undamaged file is fine
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE("first " + std::to_string(length) + " bytes");
    WriteFile(path, file.substr(0, length));
    ExpectRefused(path);
  }
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (int bit : {0x01, 0x80}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(bit));
      std::string damaged = file;
      damaged[at] = static_cast<char>(damaged[at] ^ bit);
      WriteFile(path, damaged);
      ExpectRefused(path);
    }
  }
}

// --- PNG and JPEG from SaveImage

/// A 7 by 5 image whose samples run through many values.
IMAGE Pattern(int channels) {
  IMAGE img;
  img.Reset(7, 5, channels, 0);
  for (std::size_t i = 0; i < img.mBuffer.size(); ++i) img.mBuffer[i] = static_cast<unsigned char>(i * 37 % 256);
  return img;
}

TEST(SavePngTest, GreyAndColourRoundTripExactly) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (int channels : {1, 3}) {
    SCOPED_TRACE(channels);
    const IMAGE original = Pattern(channels);
    const std::string path = dir.File("out" + std::to_string(channels) + ".PNG");
    ASSERT_TRUE(image::SaveImage(path.c_str(), original));
    // IHDR: 8-bit, colour type 0 (grey) or 2 (colour), not interlaced.
    const std::string file = ReadFile(path);
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file.substr(0, 8), kPngSignature);
    EXPECT_EQ(file.substr(12, 4), "IHDR");
    EXPECT_EQ(file.substr(16, 8), BigEndian32(7) + BigEndian32(5));
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], channels == 1 ? 0 : 2);
    IMAGE again;
    ASSERT_TRUE(image::LoadImage(path.c_str(), again));
    EXPECT_EQ(again.Width(), 7);
    EXPECT_EQ(again.Height(), 5);
    EXPECT_EQ(again.PixelDimension(), channels);
    EXPECT_EQ(Samples(again), Samples(original));
  }
}

/// The largest difference between two images' samples.
int MaxDifference(const IMAGE& a, const IMAGE& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.mBuffer.size(); ++i) worst = std::max(worst, std::abs(a.mBuffer[i] - b.mBuffer[i]));
  return worst;
}

TEST(SaveJpegTest, FlatImagesComeBackFlatAndDetailApproximately) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  // Flat images compress best of all; the large ones show that the check of
  // the data against the claimed size leaves real files alone.
  struct {
    const char* name;
    int width, height, channels;
    std::vector<unsigned char> colour;
  } flats[] = {{"grey.jpg", 24, 16, 1, {100}},
               {"colour.JPEG", 24, 16, 3, {200, 40, 90}},
               {"dark.jpeg", 24, 16, 3, {3, 3, 3}},
               {"large-grey.jpg", 1600, 1200, 1, {0}},
               {"large-colour.jpg", 1200, 1600, 3, {255, 255, 255}}};
  for (const auto& flat : flats) {
    SCOPED_TRACE(flat.name);
    IMAGE original;
    original.Reset(flat.width, flat.height, flat.channels, 0);
    for (std::size_t i = 0; i < original.mBuffer.size(); ++i) original.mBuffer[i] = flat.colour[i % flat.channels];
    ASSERT_TRUE(image::SaveImage(dir.File(flat.name).c_str(), original));
    IMAGE again;
    ASSERT_TRUE(image::LoadImage(dir.File(flat.name).c_str(), again));
    ASSERT_EQ(again.Width(), flat.width);
    ASSERT_EQ(again.Height(), flat.height);
    ASSERT_EQ(again.PixelDimension(), flat.channels);
    EXPECT_LE(MaxDifference(original, again), 2);
  }

  // A photograph: close on average, but not exact (the format is lossy).
  IMAGE photo, again;
  ASSERT_TRUE(image::LoadImage((std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/coffee_60x40.ppm").c_str(), photo));
  ASSERT_TRUE(image::SaveImage(dir.File("photo.jpg").c_str(), photo));
  ASSERT_TRUE(image::LoadImage(dir.File("photo.jpg").c_str(), again));
  ASSERT_EQ(again.mBuffer.size(), photo.mBuffer.size());
  long total = 0;
  for (std::size_t i = 0; i < photo.mBuffer.size(); ++i) total += std::abs(photo.mBuffer[i] - again.mBuffer[i]);
  const double meanError = double(total) / photo.mBuffer.size();
  EXPECT_GT(meanError, 0.0);
  EXPECT_LT(meanError, 8.0);  // about 3 % of the range
}

TEST(LoadJpegTest, TruncatedAndDamagedFilesAreRefused) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const IMAGE original = Pattern(3);
  const std::string path = dir.File("cut.jpg");
  ASSERT_TRUE(image::SaveImage(path.c_str(), original));
  const std::string file = ReadFile(path);
  ASSERT_EQ(file.substr(file.size() - 2), Bytes({0xFF, 0xD9}));  // ends in EOI
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE("first " + std::to_string(length) + " bytes");
    WriteFile(path, file.substr(0, length));
    ExpectRefused(path);
  }

  // Offsets of the frame header (SOF0) and the start of scan (SOS).
  const std::size_t sof = file.find(Bytes({0xFF, 0xC0}));
  const std::size_t sos = file.find(Bytes({0xFF, 0xDA}));
  ASSERT_NE(sof, std::string::npos);
  ASSERT_NE(sos, std::string::npos);
  const std::size_t scan = sos + 2 + (std::size_t(uint8_t(file[sos + 2])) << 8 | uint8_t(file[sos + 3]));
  ASSERT_LT(scan + 4, file.size() - 2);
  auto changed = [&](std::size_t at, const std::string& bytes) {
    std::string copy = file;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  const CRefusedCase cases[] = {
      // An end-of-image marker in the middle of the entropy-coded data.
      {"eoi-in-scan.jpg", file.substr(0, scan + 4) + Bytes({0xFF, 0xD9})},
      {"precision-12.jpg", changed(sof + 4, Bytes({12}))},
      {"four-components.jpg", changed(sof + 9, Bytes({4}))},
      {"zero-height.jpg", changed(sof + 5, Bytes({0, 0}))},
      // 20000 by 20000 pixels claimed, a few hundred bytes of data: refused
      // before anything of that size is allocated.
      {"claims-more.jpg", changed(sof + 5, Bytes({0x4E, 0x20, 0x4E, 0x20}))},
      {"arithmetic.jpg", changed(sof + 1, Bytes({0xC9}))},
      {"sampling-0.jpg", changed(sof + 11, Bytes({0x00}))},
      {"garbage-before-frame.jpg", file.substr(0, 2) + "garbage" + file.substr(2)},
      {"no-start.jpg", file.substr(2)},
      {"png-content.jpg", Png(Ihdr(2, 1, 8, 0), Unfiltered({Bytes({7, 8})}))},
  };
  for (const CRefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    ExpectRefused(dir.File(c.name));
  }
  // The reasons of some of them.
  const std::pair<const char*, const char*> reasons[] = {
      {"claims-more.jpg", "truncated data: the header claims 20000 x 20000 pixels but only"},
      {"arithmetic.jpg", "arithmetic coding"},
      {"precision-12.jpg", "libjpeg: Unsupported JPEG data precision 12"},
      {"eoi-in-scan.jpg", "libjpeg:"},
  };
  for (const auto& r : reasons) {
    SCOPED_TRACE(r.first);
    IMAGE img;
    std::string reason;
    EXPECT_FALSE(image::LoadImage(dir.File(r.first).c_str(), img, reason));
    EXPECT_NE(reason.find(r.second), std::string::npos) << reason;
  }
}

TEST(SavePngJpegTest, ReportsFilesThatCannotBeWritten) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const IMAGE img = Pattern(3);
  unsigned char two[] = {1, 2, 3, 4};
  const image::TImagePointer<unsigned char> twoChannels(2, 1, 2, two);
  for (const char* name : {"out.png", "out.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(image::SaveImage(dir.File(std::string("no/such/folder/") + name).c_str(), img));
    EXPECT_FALSE(image::SaveImage(dir.File(name).c_str(), twoChannels));
    EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
    if (std::filesystem::exists("/dev/full")) {
      const std::string link = dir.File(std::string("full-") + name);
      ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
      EXPECT_FALSE(image::SaveImage(link.c_str(), img));
      EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
  }
}

TEST(ReadImageSizeTest, HeadersGiveSizesWithoutThePixels) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const IMAGE colour = Pattern(3), grey = Pattern(1);
  ASSERT_TRUE(image::SaveImage(dir.File("colour.jpg").c_str(), colour));
  ASSERT_TRUE(image::SaveImage(dir.File("grey.JPEG").c_str(), grey));
  const struct {
    const char* name;
    std::string content;  // not written when empty
    int width, height, channels;
  } cases[] = {
      {"raw.ppm", "P6\n3 2\n255\n" + kRgb3x2, 3, 2, 3},
      {"plain.pgm", "P2\n2 3\n255\n1 2 3 4 5 6\n", 2, 3, 1},
      // Only the header is read: the pixels need not be there.
      {"header-only.pgm", "P5\n23170 23170\n255\n", 23170, 23170, 1},
      {"grey.png", Png(Ihdr(3, 2, 8, 0), ""), 3, 2, 1},
      {"grey-alpha.png", Png(Ihdr(5, 4, 8, 4), Unfiltered(std::vector<std::string>(4, std::string(10, '\xff')))),
       5, 4, 1},
      {"palette.png", Png(Ihdr(7, 1, 2, 3), Unfiltered({Bytes({0, 0})}), kPalette3), 7, 1, 3},
      {"rgba.png", Png(Ihdr(1, 9, 8, 6), Unfiltered(std::vector<std::string>(9, std::string(4, '\xff')))),
       1, 9, 3},
      {"colour.jpg", "", 7, 5, 3},
      {"grey.JPEG", "", 7, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) WriteFile(dir.File(c.name), c.content);
    std::int32_t width = -1, height = -1, channels = -1;
    ASSERT_TRUE(image::ReadImageSize(dir.File(c.name).c_str(), width, height, channels));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(channels, c.channels);
  }

  std::string badCrc = kPngSignature + Ihdr(3, 2, 8, 0);
  badCrc[30] = static_cast<char>(badCrc[30] ^ 1);
  const CRefusedCase refused[] = {
      {"bad-crc.png", badCrc},
      {"sixteen.png", kPngSignature + Ihdr(3, 2, 16, 0)},
      {"short.png", (kPngSignature + Ihdr(3, 2, 8, 0)).substr(0, 32)},
      {"pam.pnm", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n" + Bytes({7})},
      {"sixteen.pgm", "P5\n1 1\n65535\n" + Bytes({1, 2})},
      {"text.jpg", "not a jpeg"},
      {"picture.tif", "P5\n1 1\n255\n" + Bytes({1})},
  };
  for (const CRefusedCase& c : refused) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.content);
    std::int32_t width = -1, height = -1, channels = -1;
    EXPECT_FALSE(image::ReadImageSize(dir.File(c.name).c_str(), width, height, channels));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(channels, -1);
  }
  std::int32_t width, height, channels;
  EXPECT_FALSE(image::ReadImageSize(dir.File("missing.png").c_str(), width, height, channels));
  EXPECT_FALSE(image::ReadImageSize(nullptr, width, height, channels));
}

// The first size check sees the header before the rest of the file is
// read, the second one only a file that can hold its pixels; a refusal by
// either stops the load without a reason, and an accepted file loads as it
// does without checks.
TEST(LoadImageTest, SizeChecksSeeTheHeaderAndThenAFileThatHoldsItsPixels) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  ASSERT_TRUE(image::SaveImage(dir.File("colour.jpg").c_str(), Pattern(3)));
  WriteFile(dir.File("raw.ppm"), "P6\n3 2\n255\n" + kRgb3x2);
  WriteFile(dir.File("claims.pgm"), "P5\n20000 20000\n255\n" + Bytes({1, 2, 3}));
  WriteFile(dir.File("grey.png"), Png(Ihdr(3, 2, 8, 0), Unfiltered(std::vector<std::string>(2, Bytes({1, 2, 3})))));
  WriteFile(dir.File("claims.png"), Png(Ihdr(20000, 20000, 8, 0), Unfiltered({Bytes({1})})));
  const struct {
    const char* name;
    std::vector<int> size;
    bool holdsPixels;
  } cases[] = {
      {"raw.ppm", {3, 2, 3}, true},     {"claims.pgm", {20000, 20000, 1}, false},
      {"grey.png", {3, 2, 1}, true},    {"claims.png", {20000, 20000, 1}, false},
      {"colour.jpg", {7, 5, 3}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    IMAGE plain;
    std::string plainReason;
    const bool loads = image::LoadImage(path.c_str(), plain, plainReason);
    // 0: the header refused; 1: the file before its pixels refused; 2: both accepted.
    for (const int accepted : {0, 1, 2}) {
      SCOPED_TRACE(accepted);
      std::vector<std::vector<int>> seen;
      const auto check = [&](std::int32_t w, std::int32_t h, std::int32_t n) {
        seen.push_back({w, h, n});
        return int(seen.size()) <= accepted;
      };
      IMAGE img;
      std::string reason;
      const bool loaded = image::LoadImage(path.c_str(), img, reason, check, check);
      const std::size_t looks = accepted == 0 || !c.holdsPixels ? 1 : 2;
      EXPECT_EQ(seen, std::vector<std::vector<int>>(looks, c.size));
      if (accepted == 2 || (accepted == 1 && !c.holdsPixels)) {
        EXPECT_EQ(loaded, loads);
        EXPECT_EQ(reason, plainReason);
        if (loaded) {
          EXPECT_EQ(Samples(img), Samples(plain));
        }
      } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(reason, "");
      }
    }
  }
}

TEST(SupportedImageNameTest, ExtensionsInAnyCase) {
  for (const char* name : {"a.pgm", "a.PPM", "dir.x/a.pnm", "a.png", "a.Png", "a.jpg", "a.JPEG", "a.jpeg"})
    EXPECT_TRUE(image::IsSupportedImageName(name)) << name;
  for (const char* name : {"a.tif", "a.jpe", "png", "a.png.bak", "a", "", "dir.png/a"})
    EXPECT_FALSE(image::IsSupportedImageName(name)) << name;
  EXPECT_FALSE(image::IsSupportedImageName(nullptr));
}

}  // namespace
