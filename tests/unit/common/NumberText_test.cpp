/*
 * Table-driven checks of two readers that turn text into a number, one for whole numbers and one
 * for decimals. Each takes the text, a lower and an upper bound and a variable for the result, and
 * returns whether the text was accepted. Both tables start that variable at a value no row
 * expects, so one comparison shows the parsed number after success and an untouched variable after
 * refusal. Single calls after each table then try the bounds.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using quarrow::ReadDecimalNumber;
using quarrow::ReadWholeNumber;

TEST(NumberTextTest, WholeNumbersAreDecimalDigitsOnlyWithinTheirRange) {
  const struct {
    // Holds its own length, so the row with a null byte arrives as three bytes; cut at the null it
    // would be an acceptable "3".
    std::string text;
    bool read;
    std::int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"12", true, 12},
      {"007", true, 7},
      {"000000000000000000000000042", true, 42},  // leading zeros are no overflow
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {" 3", false, 0},
      {"3 ", false, 0},
      {"+3", false, 0},
      {"-3", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"3.0", false, 0},
      {std::string("3\0" "9", 3), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t value = -1;
    EXPECT_EQ(ReadWholeNumber(c.text, std::int64_t(0), INT64_MAX, value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -1);
  }
  // Both ends of the range are in it; the 32-bit form keeps to its type.
  std::int32_t small = -1;
  EXPECT_TRUE(ReadWholeNumber("1", 1, 4096, small) && small == 1);
  EXPECT_TRUE(ReadWholeNumber("4096", 1, 4096, small) && small == 4096);
  EXPECT_FALSE(ReadWholeNumber("4097", 1, 4096, small));
  EXPECT_FALSE(ReadWholeNumber("0", 1, 4096, small));
  // 1 lies within these bounds, so a range check made after narrowing would let the wrapped number
  // through.
  EXPECT_FALSE(ReadWholeNumber("4294967297", 0, INT32_MAX, small));  // 2^32 + 1 would wrap to 1
  // Still the number from the last accepted call, since the three refusals after it must not store
  // anything.
  EXPECT_EQ(small, 4096);
}

TEST(NumberTextTest, DecimalNumbersHaveAPointAndAPowerOfTenAtMost) {
  const struct {
    std::string text;
    bool read;
    double value;
  } cases[] = {
      {"2", true, 2.0},
      {"0.75", true, 0.75},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"0.0075", true, 0.0075},
      {"1e-3", true, 0.001},
      {"2.5E+2", true, 250.0},
      {"1e-300", true, 1e-300},
      {"1e-400", true, 0.0},  // below the smallest double: 0, which the range may refuse
      {"1e400", false, 0},  // beyond the largest double
      {"", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.2.3", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {"0x10", false, 0},
      {"0x1p3", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1,5", false, 0},
      {std::string("0.5\0junk", 8), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1.0;
    // Zero is inside these bounds, which is why the row too small for a double is accepted here.
    EXPECT_EQ(ReadDecimalNumber(c.text, 0.0, 1e308, value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -1.0);
  }
  double value = -1.0;
  EXPECT_TRUE(ReadDecimalNumber("1", 0.0, 1.0, value) && value == 1.0);
  EXPECT_FALSE(ReadDecimalNumber("1.0000001", 0.0, 1.0, value));
  EXPECT_FALSE(ReadDecimalNumber("0", 0.5, 1.0, value));
  EXPECT_EQ(value, 1.0);
}

}  // namespace
