/*
 * Turns text into numbers by checking its form character by character, then testing the range, and
 * stores the result only when both pass. The 32-bit whole-number reader relies on the 64-bit one,
 * which does its own arithmetic. The decimal reader only checks the form itself and leaves the
 * conversion to strtod.
 */
#include "common/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cstdint>

namespace quarrow {

bool ReadWholeNumber(const std::string& text, std::int64_t least, std::int64_t most, std::int64_t& value) {
  if (text.empty()) return false;
  std::int64_t whole = 0;
  bool tooLarge = false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const int digit = ch - '0';
    // Tested before multiplying, so the signed arithmetic cannot overflow. After
    // 922337203685477580 a digit 7 still fits and gives INT64_MAX, while for 8 the bound drops to
    // 922337203685477579 and the number is too large.
    if (whole > (INT64_MAX - digit) / 10)
      tooLarge = true;
    else
      whole = whole * 10 + digit;
  }
  if (tooLarge) return false;
  if (whole < least || whole > most) return false;
  value = whole;
  return true;
}

bool ReadWholeNumber(const std::string& text, std::int32_t least, std::int32_t most, std::int32_t& value) {
  std::int64_t whole = 0;
  if (!ReadWholeNumber(text, std::int64_t(least), std::int64_t(most), whole)) return false;
  // The cast loses nothing, because the range check used 32-bit bounds.
  value = static_cast<std::int32_t>(whole);
  return true;
}

bool ReadDecimalNumber(const std::string& text, double least, double most, double& value) {
  // Digits with at most one point, then an optional power of ten.
  std::size_t at = 0;
  bool digit = false, point = false;
  for (; at < text.size(); ++at) {
    const char ch = text[at];
    if (ch >= '0' && ch <= '9')
      digit = true;
    else if (ch == '.' && !point)
      point = true;
    else
      break;
  }
  if (!digit) return false;
  if (at < text.size()) {
    if (text[at] != 'e' && text[at] != 'E') return false;
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at == text.size()) return false;
    for (; at < text.size(); ++at)
      if (text[at] < '0' || text[at] > '9') return false;
  }
  // strtod reads the decimal point of the C locale's numeric category,
  // which a host program (the Python interpreter) may have changed.
  std::string digits = text;
  const char* localePoint = std::localeconv()->decimal_point;
  if (point && localePoint != nullptr && std::strcmp(localePoint, ".") != 0) {
    // Under a locale with a decimal comma, "0.75" becomes "0,75"; otherwise strtod would stop at
    // the point and return 0.
    digits.replace(digits.find('.'), 1, localePoint);
  }
  const double number = std::strtod(digits.c_str(), nullptr);
  // An exponent too large for a double makes strtod return infinity, which a finite upper bound
  // refuses.
  if (!(number >= least) || !(number <= most)) return false;
  value = number;
  return true;
}

}  // namespace quarrow
