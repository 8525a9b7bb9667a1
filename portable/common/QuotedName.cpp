/*
 * Builds a quoted, escaped and length-limited copy of a text for printing. The loop takes one
 * character at a time; a helper judges bytes from 0x80 up, and where it refuses, one byte is
 * escaped and decoding resumes at the next.
 */
#include "common/QuotedName.h"

#include <cstdint>
#include <cstdio>

namespace quarrow {

namespace {

/// The length of the UTF-8 character at text[at] that may be printed as it
/// is (U+00A0 and above, shortest form), or 0.
std::size_t PrintableUtf8Length(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length;
  std::uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that
  // three bytes require.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // U+0085, stored as C2 85, is refused here and comes out as \xC2\x85.
  return code >= 0xA0 ? length : 0;
}

}  // namespace

std::string QuotedName(const std::string& text) {
  std::string quoted = "'";
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = c >= 0x80 ? PrintableUtf8Length(text, at) : 1;
    // The limit counts source bytes, not escaped output: at offset 299 a two-byte character would
    // end at 301, so it is left out whole.
    if (at + (length ? length : 1) > kQuotedNameBytes) break;
    if (c >= 0x80 && length > 0) {
      quoted.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
    if (c == '\\') {
      quoted += "\\\\";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += "'";
  if (at < text.size()) quoted += "...";
  return quoted;
}

}  // namespace quarrow
