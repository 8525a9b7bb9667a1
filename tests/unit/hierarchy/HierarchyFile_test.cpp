// The hierarchy file: the layout of docs/file-formats.md on its worked
// example, round trips of random hierarchies, and the refusal of every kind
// of bad file with its reason.

#include "hierarchy/HierarchyFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/RandomHierarchy.h"
#include "support/TempFolder.h"

namespace {

using hierarchy::CHierarchy;
using hierarchy::CLevel;
typedef std::vector<unsigned char> BYTES;

// The worked example: a 3 by 2 colour image.
//
//   pixels   level 1          level 2        level 3
//   0 1 2    A A B            D D E          F F F
//   3 4 5    C1 C2 B          D D E          F F F
//
// Level 1 has faces 0 (A: pixels 0, 1), 1 (the background), 2 (B: pixels 2,
// 5), 3 (C1: pixel 3) and 4 (C2: pixel 4). Level 2 has faces 0 (D: A, C1,
// C2), 1 (the background) and 2 (E: B alone, unchanged). Level 3 has face 0
// (F: everything) and the background 1. The levels' scales are -2.5, 4 and 4.
CLevel Level(INDEX faces, INDEX background, std::vector<INDEX> parent, std::vector<INDEX> size,
             std::vector<INDEX> colour, std::vector<double> altitude, double scale) {
  // The four vectors are indexed by face. A parent entry is a face number of the next level up, so
  // the top level passes an empty list.
  CLevel level;
  level.mScale = scale;
  level.mFaceCount = faces;
  level.mBackground = background;
  level.mParent = std::move(parent);
  level.mSize = std::move(size);
  level.mColour = std::move(colour);
  level.mAltitude = std::move(altitude);
  return level;
}

// Red sits in the lowest byte: Rgb(200, 30, 30) is 200 + 30 * 256 + 30 * 65536 = 1973960. The
// shifts bind tighter than the ors, so no brackets are needed.
INDEX Rgb(INDEX r, INDEX g, INDEX b) { return r | g << 8 | b << 16; }

// The numbers agree with each other, which matters when one is changed. D has 2 + 1 + 1 = 4
// pixels, and its red is (2 * 200 + 90 + 100) / 4 = 147.5, cut to 147. F's red comes from the
// stored colours of D and E: (4 * 147 + 2 * 20) / 6, cut to 104. Altitudes do not fall from a part
// to its parent.
CHierarchy WorkedExample() {
  CHierarchy h;
  h.mWidth = 3;
  h.mHeight = 2;
  h.mChannels = 3;
  h.mScales = true;
  // One level 1 face for each pixel, row by row; the background, face 1, does not occur.
  h.mPixelRegion = {0, 0, 2, 3, 4, 2};
  h.mLevels.push_back(Level(5, 1, {0, 1, 2, 0, 0}, {2, 0, 2, 1, 1},
                            {Rgb(200, 30, 30), 0, Rgb(20, 20, 220), Rgb(90, 200, 40), Rgb(100, 210, 50)},
                            {12.5, 0.0, 3.25, 0.0, 0.0}, -2.5));
  // E repeats B's colour and altitude, as a face made of a single part does, so the file need not
  // store them again.
  h.mLevels.push_back(
      Level(3, 1, {0, 1, 0}, {4, 0, 2}, {Rgb(147, 117, 37), 0, Rgb(20, 20, 220)}, {20.75, 0.0, 3.25}, 4.0));
  h.mLevels.push_back(Level(2, 1, {}, {6, 0}, {Rgb(104, 84, 98), 0}, {60.5, 0.0}, 4.0));
  return h;
}

// Reads four bytes, lowest first. The casts come before the shifts because a byte of 0x80 or more
// shifted by 24 as a plain int would reach the sign bit. The index is not checked, so callers make
// sure that the bytes exist.
std::uint32_t U32(const BYTES& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
         std::uint32_t(bytes[at + 3]) << 24;
}

std::uint64_t U64(const BYTES& bytes, std::size_t at) {
  return std::uint64_t(U32(bytes, at)) | std::uint64_t(U32(bytes, at + 4)) << 32;
}

// uncompress takes the room available in size and leaves the length written there. Too much data
// makes the call fail; too little is caught by the second check, since the rest of raw would just
// stay zero.
BYTES Unpack(const BYTES& packed, std::size_t rawBytes) {
  BYTES raw(rawBytes);
  uLongf size = static_cast<uLongf>(rawBytes);
  EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  EXPECT_EQ(size, rawBytes);
  return raw;
}

// The ASSERTs guard the loop: unequal level counts must stop here before b is indexed. A failed
// ASSERT leaves only this function, and the calling test goes on. Doubles are compared exactly
// because the file keeps their bits.
void ExpectSameHierarchy(const CHierarchy& a, const CHierarchy& b) {
  ASSERT_EQ(a.mWidth, b.mWidth);
  ASSERT_EQ(a.mHeight, b.mHeight);
  ASSERT_EQ(a.mChannels, b.mChannels);
  ASSERT_EQ(a.mScales, b.mScales);
  ASSERT_EQ(a.mPixelRegion, b.mPixelRegion);
  ASSERT_EQ(a.mLevels.size(), b.mLevels.size());
  for (std::size_t l = 0; l < a.mLevels.size(); ++l) {
    SCOPED_TRACE("level " + std::to_string(l + 1));
    const CLevel& x = a.mLevels[l];
    const CLevel& y = b.mLevels[l];
    EXPECT_EQ(x.mFaceCount, y.mFaceCount);
    EXPECT_EQ(x.mBackground, y.mBackground);
    EXPECT_EQ(x.mParent, y.mParent);
    EXPECT_EQ(x.mSize, y.mSize);
    EXPECT_EQ(x.mColour, y.mColour);
    EXPECT_EQ(x.mAltitude, y.mAltitude);
    EXPECT_EQ(x.mScale, y.mScale);
  }
}

// The header, each block's counts and its unpacked data, byte for byte as
// the worked example in docs/file-formats.md shows them.
TEST(HierarchyFileTest, WorkedExampleHasTheDocumentedLayout) {
  BYTES file;
  hierarchy::EncodeHierarchy(WorkedExample(), file);
  // After the four magic bytes come version, width, height, channels and level count, each in four
  // bytes with the lowest first. The version is 2 because the example has scales.
  const BYTES header = {0x51, 0x54, 0x52, 0x45, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(BYTES(file.begin(), file.begin() + 24), header);

  const struct {
    // Faces with data are those joined from several parts, and in level 1 every face except the
    // background. Hence 4 of 5 in level 1, but only D in level 2, where E is unchanged.
    std::uint32_t faces, background, withData;
    std::uint64_t scale;  // the bits of the double
    // A code holds the difference from the entry before, 0 at the start, with the sign folded in:
    // d becomes 2d when it is 0 or more and -2d - 1 when negative. Level 1 codes the pixels'
    // faces: 0 0 2 3 4 2 has the differences 0 0 2 1 1 -2 and so the codes 0 0 4 2 2 3. A higher
    // level codes the parents of the faces below it instead: 0 1 2 0 0 gives 0 2 2 3 0.
    BYTES codes, data;
  } levels[] = {
      {5, 1, 4, 0xc004000000000000u, {0x00, 0x00, 0x04, 0x02, 0x02, 0x03},                 // faces of the pixels
       {0xc8, 0x1e, 0x1e, 0x14, 0x14, 0xdc, 0x5a, 0xc8, 0x28, 0x64, 0xd2, 0x32,            // colours of 0, 2, 3, 4
        0, 0, 0, 0, 0, 0, 0x29, 0x40, 0, 0, 0, 0, 0, 0, 0x0a, 0x40,                        // 12.5, 3.25
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                  // 0, 0
      {3, 1, 1, 0x4010000000000000u, {0x00, 0x02, 0x02, 0x03, 0x00}, {0x93, 0x75, 0x25, 0, 0, 0, 0, 0, 0xc0, 0x34, 0x40}},
      {2, 1, 1, 0x4010000000000000u, {0x00, 0x02, 0x01}, {0x68, 0x54, 0x62, 0, 0, 0, 0, 0, 0x40, 0x4e, 0x40}},
  };
  // The first block starts right after the 24 header bytes.
  std::size_t at = 24;
  for (const auto& level : levels) {
    SCOPED_TRACE("block at " + std::to_string(at));
    // Must come before the reads below, which do not check their index.
    ASSERT_LE(at + hierarchy::kLevelHeaderBytes, file.size());
    EXPECT_EQ(U32(file, at), level.faces);
    EXPECT_EQ(U32(file, at + 4), level.background);
    EXPECT_EQ(U32(file, at + 8), level.withData);
    EXPECT_EQ(U64(file, at + 12), level.codes.size());
    // Taken from the file, not compared with a fixed number, because the packed length depends on
    // how zlib compresses. The test therefore compares the unpacked codes.
    const std::uint64_t packed = U64(file, at + 20);
    EXPECT_EQ(U64(file, at + 28), level.scale);
    // Keeps the iterators formed below within the file. The 36 bytes are the block's header: three
    // 4-byte counts, two 8-byte lengths and the 8-byte scale.
    ASSERT_LE(at + 36 + packed + level.data.size(), file.size());
    const auto begin = file.begin() + static_cast<long>(at + 36);
    EXPECT_EQ(Unpack(BYTES(begin, begin + static_cast<long>(packed)), level.codes.size()), level.codes);
    EXPECT_EQ(BYTES(begin + static_cast<long>(packed), begin + static_cast<long>(packed + level.data.size())),
              level.data);
    at += 36 + packed + level.data.size();
  }
  // No byte may be left over after the last block.
  EXPECT_EQ(at, file.size());

  CHierarchy decoded;
  std::string reason;
  ASSERT_TRUE(hierarchy::DecodeHierarchy(file.data(), file.size(), decoded, reason)) << reason;
  ExpectSameHierarchy(decoded, WorkedExample());
}

// Sizes, colours and altitudes come back whole from what the file keeps;
// the bytes are the same for the same hierarchy. Grey and colour, levels
// that merge nothing, a background at either end.
TEST(HierarchyFileTest, RandomHierarchiesComeBackWhole) {
  // A fixed seed, so that a failing trial can be run again.
  std::mt19937 random(2315);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const INDEX width = std::uniform_int_distribution<INDEX>(1, 9)(random);
    const INDEX height = std::uniform_int_distribution<INDEX>(1, 9)(random);
    const INDEX channels = trial % 2 ? 3 : 1;
    // Zero is included: a hierarchy without levels must also survive the round trip.
    const INDEX levels = std::uniform_int_distribution<INDEX>(0, 6)(random);
    const CHierarchy h = testsupport::RandomHierarchy(random, width, height, channels, levels);
    BYTES file, again;
    hierarchy::EncodeHierarchy(h, file);
    CHierarchy decoded;
    std::string reason;
    ASSERT_TRUE(hierarchy::DecodeHierarchy(file.data(), file.size(), decoded, reason)) << reason;
    ExpectSameHierarchy(decoded, h);
    hierarchy::EncodeHierarchy(decoded, again);
    EXPECT_EQ(again, file);
  }
}

// Every proper prefix of a file is refused, and the hierarchy given to the
// reader is left as it was.
TEST(HierarchyFileTest, EveryTruncationIsRefused) {
  BYTES file;
  hierarchy::EncodeHierarchy(WorkedExample(), file);
  // Starts at the empty file and stops one byte short of the whole, which would be accepted.
  for (std::size_t size = 0; size < file.size(); ++size) {
    CHierarchy kept = WorkedExample();
    std::string reason;
    EXPECT_FALSE(hierarchy::DecodeHierarchy(file.data(), size, kept, reason)) << size;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(kept.mPixelRegion, WorkedExample().mPixelRegion);
  }
}

// Files made by hand: a header, then blocks of the given counts around the
// given faces, which this test packs itself, and colours and altitudes.
struct CBlock {
  // Written as given, whether or not they agree with the codes and data; that is how the cases
  // below make files that contradict themselves.
  std::int64_t faces, background, withData;
  // The codes are packed by HandMade; the data goes in as it stands, all colours first and then
  // all altitudes.
  BYTES codes, data;
  std::int64_t rawBytes = -1;     // the stated unpacked length, when not the codes'
  std::int64_t packedBytes = -1;  // the stated packed length, when not the packing's
  bool damage = false;            // one packed byte flipped
  double scale = 0.0;             // written in version 2 only
};

// Going through an unsigned 64-bit value makes the shift of a negative number well defined: -1 is
// written as four 0xff bytes, which the case with a negative level count needs.
void Put32(BYTES& bytes, std::int64_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

void Put64(BYTES& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Copies the bits unchanged, so infinity and NaN can be put into a file too. HandMade also uses it
// for scales.
BYTES Altitude(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  BYTES bytes;
  Put64(bytes, bits);
  return bytes;
}

BYTES Join(std::initializer_list<BYTES> parts) {
  BYTES joined;
  for (const BYTES& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The level count is separate from the blocks, so a file can claim more levels than it holds.
BYTES HandMade(std::int64_t width, std::int64_t height, std::int64_t channels, std::int64_t levels,
               const std::vector<CBlock>& blocks, int version = 1) {
  BYTES file = {0x51, 0x54, 0x52, 0x45, static_cast<unsigned char>(version), 0, 0, 0};
  Put32(file, width);
  Put32(file, height);
  Put32(file, channels);
  Put32(file, levels);
  for (const CBlock& block : blocks) {
    // compressBound gives the largest size the packing can need. compress then sets size to the
    // bytes really used, and the buffer is cut to that before it is written.
    BYTES packed(compressBound(static_cast<uLong>(block.codes.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &size, block.codes.data(), static_cast<uLong>(block.codes.size()));
    packed.resize(size);
    // The exclusive or with a nonzero value always changes the byte, while the length stays right,
    // so only unpacking can notice the damage.
    if (block.damage) packed[packed.size() / 2] ^= 0x5a;
    Put32(file, block.faces);
    Put32(file, block.background);
    Put32(file, block.withData);
    // A value of 0 or more replaces the true length, both here and for the packed length below;
    // the bytes that follow stay the same.
    Put64(file, block.rawBytes >= 0 ? static_cast<std::uint64_t>(block.rawBytes) : block.codes.size());
    Put64(file, block.packedBytes >= 0 ? static_cast<std::uint64_t>(block.packedBytes) : packed.size());
    // This makes a block header 36 bytes long in version 2 and 28 in version 1.
    if (version == 2) {
      const BYTES scale = Altitude(block.scale);
      file.insert(file.end(), scale.begin(), scale.end());
    }
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), block.data.begin(), block.data.end());
  }
  return file;
}

// A 2 by 1 grey image: level 1 merges both pixels into face 0 (background 1).
const BYTES kCodes1 = {0x00, 0x00};
// One grey byte and one 8-byte altitude, the 9 bytes of colours named in a reason below.
const BYTES kData1 = Join({{0x80}, Altitude(4.0)});
CBlock Level1() { return {2, 1, 1, kCodes1, kData1}; }
/// Level 1 with other faces.
CBlock Level1With(BYTES codes) { return {2, 1, 1, std::move(codes), kData1}; }

TEST(HierarchyFileTest, BadFilesAreRefusedWithTheirReason) {
  // The sound file that several cases alter in one place. Offset 0 is the magic and offset 4 the
  // version.
  BYTES good = HandMade(2, 1, 1, 1, {Level1()});
  BYTES wrongMagic = good;
  wrongMagic[0] = 'X';
  BYTES wrongVersion = good;
  wrongVersion[4] = 3;
  BYTES trailing = good;
  trailing.push_back(0);
  // A 3 by 1 image in two levels: level 1 has pixels 0, 1 in face 0 and
  // pixel 2 in face 2 (background 1); level 2 keeps them apart or merges.
  const CBlock first3 = {3, 1, 2, {0x00, 0x00, 0x04}, Join({{0x10, 0x20}, Altitude(2.0), Altitude(0.0)})};
  // The codes 0, 2, 1 stand for the parents 0, 1, 0: faces 0 and 2 join in face 0 and the
  // background goes to the background. The altitude 2.5 is not below the 2.0 of part 0; the case
  // with 1.0 is refused for that.
  const BYTES merged = HandMade(3, 1, 1, 2, {first3, {2, 1, 1, {0x00, 0x02, 0x01}, Join({{0x70}, Altitude(2.5)})}});
  // Both levels get the scale 1.5, since equal scales are allowed; the case with 0.5 above 1.5 is
  // the one refused.
  CBlock scaled3 = first3;
  scaled3.scale = 1.5;
  const BYTES scaled = HandMade(3, 1, 1, 2, {scaled3, {2, 1, 1, {0x00, 0x02, 0x01}, Join({{0x70}, Altitude(2.5)}),
                                                       -1, -1, false, 1.5}}, 2);
  // A reason here may be just the start of the message, where the rest depends on zlib's packed
  // length. The cut within level 2's header is computed: 24 file header bytes, 28 of level 1's
  // header, its packed length read at offset 44, 18 bytes of data (2 greys and 2 altitudes), then
  // 10 bytes more. In the overlong code, five bytes of seven bits each give 35 bits; a final 0x80
  // announces a byte that never comes.
  const struct {
    const char* what;
    BYTES file;
    const char* reason;
  } cases[] = {
      {"too short", BYTES(good.begin(), good.begin() + 10), "not a hierarchy file: shorter than its header (10 of 24 bytes)"},
      {"wrong magic", wrongMagic, "not a hierarchy file: it does not begin with QTRE"},
      {"later version", wrongVersion, "a hierarchy file of version 3, not 1 or 2"},
      {"a scale that is not a number",
       HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, kData1, -1, -1, false, std::numeric_limits<double>::infinity()}}, 2),
       "level 1: its scale is not a number"},
      {"a scale below the level's below", HandMade(3, 1, 1, 2, {scaled3, {2, 1, 1, {0x00, 0x02, 0x01},
                                                                          Join({{0x70}, Altitude(2.5)}), -1, -1,
                                                                          false, 0.5}}, 2),
       "level 2: its scale 0.500000 is below the scale 1.500000 of the level below"},
      {"no width", HandMade(0, 1, 1, 0, {}), "a bad image size, 0 x 1 (at most 536870911 pixels)"},
      {"too many pixels", HandMade(65536, 65536, 1, 0, {}), "a bad image size, 65536 x 65536 (at most 536870911 pixels)"},
      {"two channels", HandMade(2, 1, 2, 0, {}), "2 channels: 1 (grey) or 3 (colour)"},
      {"levels that do not fit", HandMade(2, 1, 1, 1, {}), "the file's 24 bytes cannot hold its 1 levels (truncated)"},
      {"negative levels", HandMade(2, 1, 1, -1, {}), "a level count of -1"},
      {"truncated block header",
       BYTES(merged.begin(), merged.begin() + static_cast<long>(24 + 28 + U64(merged, 44) + 18 + 10)),
       "level 2: the file ends within the level's header (truncated)"},
      {"more faces than pixels", HandMade(2, 1, 1, 1, {{4, 1, 3, kCodes1, kData1}}),
       "level 1: 4 faces do not fit: a level holds from 2 to 3 (the background and its regions, no more than the "
       "level below)"},
      {"one face", HandMade(2, 1, 1, 1, {{1, 0, 0, kCodes1, kData1}}),
       "level 1: 1 faces do not fit: a level holds from 2 to 3 (the background and its regions, no more than the "
       "level below)"},
      {"more faces than below", HandMade(3, 1, 1, 2, {first3, {4, 1, 2, {0, 2, 2}, {}}}),
       "level 2: 4 faces do not fit: a level holds from 2 to 3 (the background and its regions, no more than the "
       "level below)"},
      {"background out of range", HandMade(2, 1, 1, 1, {{2, 2, 1, kCodes1, kData1}}),
       "level 1: the background face 2 is not one of its faces 0 .. 1"},
      {"colours that do not fit", HandMade(2, 1, 1, 1, {{2, 1, 2, kCodes1, kData1}}),
       "level 1: 2 faces with colours do not fit 2 faces"},
      {"packed faces past the end", HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, kData1, -1, 1000}}),
       "level 1: its 1000 packed bytes and 9 bytes of colours run past the end of the file ("},
      {"colours past the end", BYTES(good.begin(), good.end() - 1),
       "level 1: its "},
      {"unpacked length too short", HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, kData1, 1}}),
       "level 1: 1 bytes cannot hold the faces of 2 pixels (2 to 10 bytes)"},
      {"unpacked length beyond the packing", HandMade(1000, 1000, 1, 1, {{2, 1, 1, kCodes1, kData1, 2000000}}),
       "level 1: 2000000 bytes cannot come from "},
      {"damaged packed data", HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, kData1, -1, -1, true}}),
       "level 1: its packed data does not unpack to its 2 bytes (damaged)"},
      {"unpacked length wrong", HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, kData1, 3}}),
       "level 1: its packed data does not unpack to its 3 bytes (damaged)"},
      {"face index out of range", HandMade(2, 1, 1, 1, {Level1With({0x00, 0x04})}),
       "level 1: pixel 1 goes into face 2, not one of its faces 0 .. 1"},
      {"negative face index", HandMade(2, 1, 1, 1, {Level1With({0x01, 0x00})}),
       "level 1: pixel 0 goes into face -1, not one of its faces 0 .. 1"},
      {"a code of more than 32 bits", HandMade(2, 1, 1, 1, {Level1With({0x00, 0xff, 0xff, 0xff, 0xff, 0x7f})}),
       "level 1: the face of pixel 1 is coded in more than 32 bits"},
      {"codes that end early", HandMade(2, 1, 1, 1, {Level1With({0x00, 0x80})}),
       "level 1: its faces of the pixels end early"},
      {"a code too many", HandMade(2, 1, 1, 1, {Level1With({0x00, 0x00, 0x00})}), "level 1: 1 bytes after its faces"},
      {"a pixel in the background", HandMade(2, 1, 1, 1, {Level1With({0x00, 0x02})}),
       "level 1: a pixel lies in the background face 1"},
      {"a face without pixels",
       HandMade(3, 1, 1, 1, {{3, 1, 2, {0x00, 0x00, 0x00}, Join({{0x10, 0x20}, Altitude(1.0), Altitude(0.0)})}}),
       "level 1: face 2 holds no pixel"},
      {"background into a region", HandMade(3, 1, 1, 2, {first3, {2, 1, 1, {0x00, 0x00, 0x00}, Join({{0x70}, Altitude(8.0)})}}),
       "level 2: the background of the level below goes into face 0, not into the background 1"},
      {"a region into the background", HandMade(3, 1, 1, 2, {first3, {2, 1, 0, {0x00, 0x02, 0x00}, {}}}),
       "level 2: a region of the level below goes into the background face 1"},
      {"colours for faces that need none",
       HandMade(3, 1, 1, 2, {first3, {3, 1, 1, {0x00, 0x02, 0x02}, Join({{0x70}, Altitude(9.0)})}}),
       "level 2: 1 faces with colours, but 0 faces that need them"},
      {"altitude below a part's", HandMade(3, 1, 1, 2, {first3, {2, 1, 1, {0x00, 0x02, 0x01}, Join({{0x70}, Altitude(1.0)})}}),
       "level 2: the altitude of face 0 is below that of its part 0"},
      {"altitude not a number",
       HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, Join({{0x80}, Altitude(std::numeric_limits<double>::quiet_NaN())})}}),
       "level 1: the altitude of face 0 is not a number of 0 or more"},
      {"negative altitude", HandMade(2, 1, 1, 1, {{2, 1, 1, kCodes1, Join({{0x80}, Altitude(-1.0)})}}),
       "level 1: the altitude of face 0 is not a number of 0 or more"},
      {"bytes after the last level", trailing, "1 bytes follow the last level"},
  };
  std::string reason;
  CHierarchy h;
  // The unaltered files must decode first; otherwise a refusal below could come from the shared
  // parts and not from the change.
  ASSERT_TRUE(hierarchy::DecodeHierarchy(good.data(), good.size(), h, reason)) << reason;
  ASSERT_TRUE(hierarchy::DecodeHierarchy(merged.data(), merged.size(), h, reason)) << reason;
  // Sizes are not in the file but added up from the parts: 2 + 1 pixels in face 0, none in the
  // background.
  EXPECT_EQ(h.mLevels[1].mSize, (std::vector<INDEX>{3, 0}));
  // Version 1 has no scales; version 2 holds them, equal ones included.
  EXPECT_FALSE(h.mScales);
  EXPECT_EQ(h.mLevels[1].mScale, 0.0);
  // Decodes into the h that has just held a version 1 file, so mScales must change from false to
  // true.
  ASSERT_TRUE(hierarchy::DecodeHierarchy(scaled.data(), scaled.size(), h, reason)) << reason;
  EXPECT_TRUE(h.mScales);
  EXPECT_EQ(h.mLevels[0].mScale, 1.5);
  EXPECT_EQ(h.mLevels[1].mScale, 1.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a reason left by the case before could pass for this one's.
    reason.clear();
    EXPECT_FALSE(hierarchy::DecodeHierarchy(c.file.data(), c.file.size(), h, reason));
    // Compares only as many characters as the case gives. A shorter message still fails, because
    // substr then returns less than expected.
    EXPECT_EQ(reason.substr(0, std::strlen(c.reason)), c.reason);
  }
}

TEST(HierarchyFileTest, OnlyRegularFilesAreRead) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  BYTES file;
  hierarchy::EncodeHierarchy(WorkedExample(), file);
  const std::string path = folder.Path() + "/run_00.png.qtree";
  // Built from iterators because the file holds zero bytes, at which a C string would end.
  testsupport::WriteFile(path, std::string(file.begin(), file.end()));
  CHierarchy h;
  std::string reason;
  ASSERT_TRUE(hierarchy::ReadHierarchyFile(path, h, reason)) << reason;
  ExpectSameHierarchy(h, WorkedExample());
  // A folder can exist under the given path and still be no file to read, so it gets a reason of
  // its own; the missing file gets the system's message.
  EXPECT_FALSE(hierarchy::ReadHierarchyFile(folder.Path(), h, reason));
  EXPECT_EQ(reason, "not a regular file but a folder");
  EXPECT_FALSE(hierarchy::ReadHierarchyFile(folder.Path() + "/missing.qtree", h, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(HierarchyFileTest, NamesEndInQtreeInAnyCase) {
  // The ending must include its dot and stand last: "qtree" alone and "a.qtree.bak" are both
  // refused. Only the name is judged; none of these files exists.
  EXPECT_TRUE(hierarchy::IsHierarchyFileName("cup_00.ppm.qtree"));
  EXPECT_TRUE(hierarchy::IsHierarchyFileName("RUN.QTree"));
  EXPECT_FALSE(hierarchy::IsHierarchyFileName("cup_00.ppm.sil"));
  EXPECT_FALSE(hierarchy::IsHierarchyFileName("qtree"));
  EXPECT_FALSE(hierarchy::IsHierarchyFileName("a.qtree.bak"));
}

}  // namespace
