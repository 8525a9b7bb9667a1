/*
 * Checks how an amount of pixels is read from text and then turned into a number of pixels for a
 * given image. The text is either a plain count or a percentage, and a percentage is held as
 * decimal digits with a power of ten instead of a binary fraction. The first test looks at the
 * stored fields; the second passes freshly read amounts on to PixelsOf, so it relies on the
 * reading that the first one covers.
 */
#include "common/PixelCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using quarrow::CPixelCount;
using quarrow::PixelsOf;
using quarrow::ReadPixelCount;

TEST(PixelCountTest, ReadsPixelsAndSharesAndRefusesTheRest) {
  const struct {
    std::string text;
    bool read;
    bool share;
    std::int32_t pixels;
    // The percentage is the digits times ten to the exponent, with trailing zeros moved into the
    // exponent: "10.50%" is 105 and -1, "100%" is 1 and 2. Zero is 0 and 0 however it is written.
    std::uint64_t digits;
    std::int32_t exponent;
  } cases[] = {
      {"100", true, false, 100, 0, 0},
      {"0", true, false, 0, 0, 0},
      {"2147483647", true, false, 2147483647, 0, 0},
      {"0.1%", true, true, 0, 1, -1},
      {"100%", true, true, 0, 1, 2},
      {"100.000%", true, true, 0, 1, 2},
      {"10.50%", true, true, 0, 105, -1},
      {".05%", true, true, 0, 5, -2},
      {"5.%", true, true, 0, 5, 0},
      {"2.5e-2%", true, true, 0, 25, -3},
      {"1E1%", true, true, 0, 1, 1},
      {"0%", true, true, 0, 0, 0},
      {"0.000%", true, true, 0, 0, 0},
      {"0.123456789012345678%", true, true, 0, 123456789012345678u, -18},
      // Refused: over 100 %, signs, blanks, other forms, too many digits.
      {"100.0001%", false, false, 0, 0, 0},
      {"1e3%", false, false, 0, 0, 0},
      {"-1%", false, false, 0, 0, 0},
      {"+1%", false, false, 0, 0, 0},
      {" 1%", false, false, 0, 0, 0},
      {"1 %", false, false, 0, 0, 0},
      {"%", false, false, 0, 0, 0},
      {".%", false, false, 0, 0, 0},
      {"1..2%", false, false, 0, 0, 0},
      {"1e%", false, false, 0, 0, 0},
      {"0x10%", false, false, 0, 0, 0},
      {"inf%", false, false, 0, 0, 0},
      {"1%%", false, false, 0, 0, 0},
      {"0.1234567890123456789%", false, false, 0, 0, 0},
      {"", false, false, 0, 0, 0},
      {"2147483648", false, false, 0, 0, 0},
      {"1.5", false, false, 0, 0, 0},
      {"-3", false, false, 0, 0, 0},
      {"1e2", false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CPixelCount count;
    count.mPixels = -7;  // left as it is when refused
    ASSERT_EQ(ReadPixelCount(c.text, count), c.read);
    if (!c.read) {
      EXPECT_EQ(count.mPixels, -7);
      continue;
    }
    EXPECT_EQ(count.mShare, c.share);
    // A percentage expects 0 here, so reading one has to overwrite the -7 set above.
    EXPECT_EQ(count.mPixels, c.pixels);
    EXPECT_EQ(count.mDigits, c.digits);
    EXPECT_EQ(count.mExponent, c.exponent);
  }
}

// 50% of 3 pixels is 1.5 and gives 2. A share above zero, however small, gives at least one pixel
// of an image that has any; a zero share or an empty image gives none.
TEST(PixelCountTest, ASharesPixelsAreRoundedUpExactly) {
  const struct {
    std::string text;
    std::int64_t imagePixels, pixels;
  } cases[] = {
      {"0.1%", 1000, 1},  // exactly one pixel, which 0.1 in binary would make 2
      {"0.1%", 1001, 2},
      {"0.1%", 154401, 155},  // 154.401
      {"100%", 154401, 154401},
      {"50%", 3, 2},
      {"1e-30%", 1000, 1},
      {"1e-40%", 1000, 1},
      {"0%", 1000, 0},
      {"0.5%", 0, 0},
      {"33.3333333333333333%", 3, 1},  // 0.999999999999999999: one pixel
      {"12", 5, 12},  // the pixel form stands, whatever the image
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " of " + std::to_string(c.imagePixels));
    CPixelCount count;
    ASSERT_TRUE(ReadPixelCount(c.text, count));
    EXPECT_EQ(PixelsOf(count, c.imagePixels), c.pixels);
  }
}

}  // namespace
