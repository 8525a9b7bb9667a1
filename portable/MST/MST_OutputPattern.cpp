#include "MST/MST_OutputPattern.h"

#include "common/QuotedName.h"
#include "image/image.h"

#include <cstdio>
#include <cstring>

namespace {

/// Reads the digits at `p` as a number, capped just above `cap` so that a
/// very long run of digits cannot overflow; moves `p` past them.
long ReadNumber(const char*& p, long cap) {
  long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= cap) value = value * 10 + (*p - '0');
    ++p;
  }
  return value;
}

}  // namespace

PATTERN_CHECK CheckOutputPattern(const char* pattern) {
  if (!pattern) return pattern_bad_conversions;
  int conversions = 0;
  bool oversized = false;  // a width or precision that alone exceeds the limit
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    if (ReadNumber(p, kMaxFormattedNameLength) > kMaxFormattedNameLength) oversized = true;
    if (*p == '.') {
      ++p;
      if (ReadNumber(p, kMaxFormattedNameLength) > kMaxFormattedNameLength) oversized = true;
    }
    if (!*p || !std::strchr("diouxX", *p)) return pattern_bad_conversions;
    ++conversions;
  }
  if (conversions != 1) return pattern_bad_conversions;
  if (oversized) return pattern_too_long;

  // For the allowed conversions the length of the name never shrinks as the
  // (non-negative) number grows, so the largest level number gives the
  // longest name; 0 is tried as well, being the number of the list file.
  char name[kFileNameBufferSize];
  for (std::int32_t level : {std::int32_t(0), std::int32_t(INT32_MAX)}) {
    if (!FormatLevelFileName(pattern, level, name)) return pattern_too_long;
  }
  return pattern_ok;
}

PATTERN_CHECK CheckOutputPatternImageFormat(const char* pattern) {
  char name[kFileNameBufferSize];
  if (!pattern || !FormatLevelFileName(pattern, 1, name)) return pattern_unsupported_format;
  return image::IsSupportedImageName(name) ? pattern_ok : pattern_unsupported_format;
}

std::string PatternRefusalMessage(PATTERN_CHECK check, const char* pattern) {
  // Quoted as names are in error lines: a control character in the pattern
  // would break the line or act on the terminal.
  const std::string quoted = quarrow::QuotedName(pattern ? pattern : "");
  switch (check) {
    case pattern_bad_conversions:
      return "Output pattern " + quoted +
             " refused: it must hold exactly one integer conversion such as %d or %02d"
             " (write %% for a percent sign)";
    case pattern_too_long:
      return "Output pattern " + quoted + " refused: it gives file names longer than " +
             std::to_string(kMaxFormattedNameLength) + " characters";
    case pattern_unsupported_format:
      return "Output pattern " + quoted +
             " refused: its names must end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg";
    case pattern_ok:
      break;
  }
  return std::string();
}

bool FormatLevelFileName(const char* pattern, std::int32_t level, char (&name)[kFileNameBufferSize]) {
  const int length = std::snprintf(name, sizeof name, pattern, static_cast<int>(level));
  if (length < 0 || length > kMaxFormattedNameLength) {
    name[0] = '\0';
    return false;
  }
  return true;
}

namespace {

/// Formats the name of `level` and appends `extension` (".bsi" or ".sil").
bool FormatWithExtension(const char* pattern, std::int32_t level, const char* extension,
                         char (&name)[kFileNameBufferSize]) {
  if (!FormatLevelFileName(pattern, level, name)) return false;
  const std::size_t length = std::strlen(name);
  std::memcpy(name + length, extension, std::strlen(extension) + 1);
  return true;
}

}  // namespace

bool FormatSegmentIndexFileName(const char* pattern, std::int32_t level, char (&name)[kFileNameBufferSize]) {
  return FormatWithExtension(pattern, level, ".bsi", name);
}

bool FormatListFileName(const char* pattern, char (&name)[kFileNameBufferSize]) {
  return FormatWithExtension(pattern, 0, ".sil", name);
}

std::string FormatHierarchyFileName(const char* pattern) {
  char name[kFileNameBufferSize];
  if (!FormatLevelFileName(pattern, 0, name)) return std::string();
  return std::string(name) + ".qtree";
}

const char* WithoutDirectory(const char* fileName) {
  const char* slash = std::strrchr(fileName, '/');
  const char* backslash = std::strrchr(fileName, '\\');
  const char* last = slash;
  if (backslash && (!last || backslash > last)) last = backslash;
  return last ? last + 1 : fileName;
}
