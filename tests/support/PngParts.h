#ifndef QUARROW_TESTS_SUPPORT_PNGPARTS_H
#define QUARROW_TESTS_SUPPORT_PNGPARTS_H

// The parts of a PNG file, built with zlib's CRC independently of the
// program's own writer, for tests that make PNG files byte by byte.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace testsupport {

/// The four bytes of `value`, most significant first.
inline std::string BigEndian32(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

/// A PNG chunk: length, type, data and the CRC of type and data.
inline std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()),
                          static_cast<uInt>(typed.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + typed +
         BigEndian32(static_cast<std::uint32_t>(crc));
}

/// The eight bytes every PNG file starts with.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace testsupport

#endif
