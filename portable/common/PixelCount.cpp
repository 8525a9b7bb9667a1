#include "common/PixelCount.h"

#include <cstddef>

#include "common/NumberText.h"

namespace quarrow {

namespace {

__extension__ typedef unsigned __int128 WIDE;

/// Significant digits a share may have: its digits must fit 64 bits.
const int kMostDigits = 18;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

/// A decimal number that ReadDecimalNumber read, as its significant digits
/// and a power of ten, exactly.
bool DecomposeDecimal(const std::string& text, std::uint64_t& digits, std::int32_t& exponent) {
  std::size_t i = 0;
  std::uint64_t m = 0;
  int kept = 0;       // significant digits in m
  std::int64_t e = 0;  // the power of ten of m's last digit
  bool anyDigit = false, point = false;
  int zeros = 0;  // zeros seen after the last non-zero significant digit, not yet in m
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (!IsDigit(ch)) break;
    anyDigit = true;
    if (point) --e;
    if (ch == '0') {
      if (kept > 0) ++zeros;
      continue;
    }
    // A non-zero digit: the zeros before it become part of m.
    if (kept + zeros + 1 > kMostDigits) return false;
    for (; zeros > 0; --zeros) m *= 10, ++kept;
    m = m * 10 + static_cast<std::uint64_t>(ch - '0');
    ++kept;
  }
  if (!anyDigit) return false;
  // Trailing zeros of m were not multiplied in: each stands for a power of ten.
  e += zeros;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    std::int64_t power = 0;
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return false;
      if (power < 100000) power = power * 10 + (text[i] - '0');
    }
    e += negative ? -power : power;
  }
  if (m == 0) e = 0;
  if (e > 100000 || e < -100000) {
    if (e > 0) return false;  // far beyond any share
    e = -100000;
  }
  digits = m;
  exponent = static_cast<std::int32_t>(e);
  return true;
}

int DigitCount(std::uint64_t m) {
  int n = 0;
  for (; m > 0; m /= 10) ++n;
  return n;
}

WIDE PowerOfTen(int n) {
  WIDE p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

bool ReadPixelCount(const std::string& text, CPixelCount& count) {
  if (text.empty()) return false;
  if (text.back() != '%') {
    std::int32_t pixels = 0;
    if (!ReadWholeNumber(text, 0, 2147483647, pixels)) return false;
    count = CPixelCount();
    count.mPixels = pixels;
    return true;
  }
  const std::string share = text.substr(0, text.size() - 1);
  double nearest = 0.0;
  std::uint64_t digits = 0;
  std::int32_t exponent = 0;
  if (!ReadDecimalNumber(share, 0.0, 100.0, nearest) || !DecomposeDecimal(share, digits, exponent)) return false;
  // At most 100 exactly (the nearest double of a little more may be 100):
  // the leading digit's power of ten at most 2, and at 2 the digits no more
  // than 1 followed by zeros.
  if (digits > 0) {
    const int lead = DigitCount(digits) - 1 + exponent;
    if (lead > 2) return false;
    if (lead == 2 && static_cast<WIDE>(digits) > PowerOfTen(DigitCount(digits) - 1)) return false;
  }
  count = CPixelCount();
  count.mShare = true;
  count.mDigits = digits;
  count.mExponent = exponent;
  return true;
}

std::int64_t PixelsOf(const CPixelCount& count, std::int64_t imagePixels) {
  if (!count.mShare) return count.mPixels;
  if (count.mDigits == 0 || imagePixels <= 0) return 0;
  // ceil(digits * 10^exponent * pixels / 100), in 128 bits: digits < 10^18
  // and the pixels below 2^63 keep the product below 2^124.
  WIDE numerator = static_cast<WIDE>(count.mDigits) * static_cast<WIDE>(imagePixels);
  WIDE denominator = 100;
  if (count.mExponent >= 0) {
    numerator *= PowerOfTen(count.mExponent);  // at most 10^2: the share is at most 100
  } else if (-count.mExponent <= 36) {
    denominator *= PowerOfTen(-count.mExponent);
  } else {
    return 1;  // a share so small that any positive count of it is one pixel
  }
  const WIDE pixels = (numerator + denominator - 1) / denominator;
  return pixels > static_cast<WIDE>(imagePixels) ? imagePixels : static_cast<std::int64_t>(pixels);
}

}  // namespace quarrow
