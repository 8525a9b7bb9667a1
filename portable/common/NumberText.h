#ifndef QUARROW_COMMON_NUMBERTEXT_H
#define QUARROW_COMMON_NUMBERTEXT_H

/// The one way numbers are read from option values and environment
/// variables, in every program and in the Python module:
/// - a whole number is decimal digits only ("0", "12", "007"): no sign, no
///   blank, no other character before, inside or after;
/// - a decimal number is decimal digits with at most one point among or
///   around them ("2", "0.75", ".5", "5."), optionally followed by a
///   power of ten, "e" or "E", an optional sign and digits ("1e-3",
///   "2.5E+2"): no sign before it, no blank, no hexadecimal form, no "inf"
///   or "nan".
/// The whole text must be the number, and the number must lie in the range
/// the caller gives (both ends included); otherwise it is refused.

#include <cstdint>
#include <string>

namespace quarrow {

/// A whole number from `least` to `most`; false, with `value` unchanged,
/// when the text is not one or lies outside.
bool ReadWholeNumber(const std::string& text, std::int64_t least, std::int64_t most, std::int64_t& value);
bool ReadWholeNumber(const std::string& text, std::int32_t least, std::int32_t most, std::int32_t& value);

/// A decimal number from `least` to `most` (the nearest double to the
/// digits, as strtod reads them); false, with `value` unchanged, when the
/// text is not one or lies outside.
bool ReadDecimalNumber(const std::string& text, double least, double most, double& value);

}  // namespace quarrow

#endif
