#include "segmentation/CImageSegmentationIndexFile.h"

#include <sys/stat.h>

#include "common/Assert.h"
#include "common/HeadedFile.h"
#include "common/InputFile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace segmentation {

const char CImageSegmentationIndexFile::segFileExt[2][9] = {".bsi", ".seg"};
const std::int32_t CImageSegmentationIndexFile::maxPixelCount;

namespace detail {

/// "BSI\0" read as a little-endian 32-bit value.
const std::uint32_t bsiMagic = 0x00425349u;
const std::uint32_t bsiVersion = 1u;
const long bsiHeaderBytes = 16;

/// Bytes the writer gathers before handing them to the file: large enough
/// that a level of a few megapixels takes a handful of writes.
const std::size_t saveChunkBytes = std::size_t(1) << 20;

/// Longest text-header keyword; a longer first word rejects the file.
const int segKeywordChars = 1023;
/// A text-header value is read into this many bytes (1022 characters).
const int segValueBytes = 1023;

// The 32-bit value stored little-endian at bytes, on any host.
std::uint32_t DecodeLittleEndian(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
         std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
}

// Stores value little-endian at bytes, on any host.
void EncodeLittleEndian(std::uint32_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

// Two's-complement reading of a stored 32-bit field.
std::int32_t ToSigned(std::uint32_t value) {
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// True if a width by height grid is one a reader may size a buffer for.
bool IsAcceptedSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 &&
         static_cast<std::int64_t>(width) * height <= CImageSegmentationIndexFile::maxPixelCount;
}

// Parses a decimal 32-bit integer after optional blanks, moving text past
// it; false if there are no digits or the value leaves the 32-bit range.
bool ParseInt32(const char*& text, std::int32_t& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || parsed < std::numeric_limits<std::int32_t>::min() ||
      parsed > std::numeric_limits<std::int32_t>::max())
    return false;
  text = end;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// Reads one line; keeps at most size - 1 of its characters (without the
// newline) in buffer and drops the rest. False at end of file before any
// character.
bool ReadLine(std::FILE* file, char* buffer, std::size_t size) {
  std::size_t length = 0;
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (length + 1 < size) buffer[length++] = static_cast<char>(c);
    c = std::getc(file);
  }
  buffer[length] = '\0';
  return true;
}

// Discards the rest of the current line.
void SkipLine(std::FILE* file) {
  int c;
  do c = std::getc(file);
  while (c != EOF && c != '\n');
}

/// One data line "s r c1 c2" of a ".seg" file; false at the end of the file
/// or at a line that does not start with four numbers (the data ends there).
bool ReadRun(std::FILE* file, std::int32_t& segment, std::int32_t& row, std::int32_t& first,
             std::int32_t& last) {
  char line[1024];
  if (!ReadLine(file, line, sizeof line)) return false;
  const char* text = line;
  return ParseInt32(text, segment) && ParseInt32(text, row) && ParseInt32(text, first) &&
         ParseInt32(text, last);
}

/// Whether a run lies in a grid of the given size.
bool RunFits(std::int32_t row, std::int32_t first, std::int32_t last, std::int32_t width,
             std::int32_t height) {
  return row >= 0 && row < height && first >= 0 && first < width && last >= 0 && last < width &&
         first <= last;
}

/// Reads the runs from the file's position on without storing them: true
/// when each lies in the grid and their lengths add up to its pixel count,
/// as they must for runs that cover every pixel once. So a grid is made only
/// for runs that can fill it.
bool RunsCanCoverGrid(std::FILE* file, std::int32_t width, std::int32_t height) {
  std::int64_t covered = 0;
  std::int32_t segment, row, first, last;
  while (ReadRun(file, segment, row, first, last)) {
    if (!RunFits(row, first, last, width, height)) return false;
    covered += std::int64_t(last) - first + 1;
  }
  return covered == std::int64_t(width) * height;
}

}  // namespace detail

// First known extension found anywhere in the lower-cased name.
int CImageSegmentationIndexFile::WhichSegmentationIndexFile(const char* path) {
  if (path == nullptr) return -1;
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int format = bsi_format; format <= seg_format; ++format)
    if (lower.find(segFileExt[format]) != std::string::npos) return format;
  return -1;
}

// Header check, then the size check against the file's length, so that a
// hostile header cannot make anyone allocate for data that is not there.
std::FILE* CImageSegmentationIndexFile::ReadBSIFileHeader(const char* path, std::int32_t& width,
                                                          std::int32_t& height) {
  std::string reason;
  std::FILE* file = quarrow::OpenRegularFile(path, reason);
  if (file == nullptr) return nullptr;

  unsigned char header[detail::bsiHeaderBytes] = {};
  bool ok = std::fread(header, 1, sizeof header, file) == sizeof header &&
            detail::DecodeLittleEndian(header) == detail::bsiMagic &&
            detail::DecodeLittleEndian(header + 4) == detail::bsiVersion;
  const std::int32_t fileWidth = detail::ToSigned(detail::DecodeLittleEndian(header + 8));
  const std::int32_t fileHeight = detail::ToSigned(detail::DecodeLittleEndian(header + 12));
  ok = ok && detail::IsAcceptedSize(fileWidth, fileHeight);

  // The file must hold every promised index; its length needs a seekable file.
  if (ok) {
    const std::int64_t dataBytes = 4 * static_cast<std::int64_t>(fileWidth) * fileHeight;
    ok = std::fseek(file, 0, SEEK_END) == 0;
    const long fileBytes = ok ? std::ftell(file) : -1;
    ok = ok && fileBytes >= detail::bsiHeaderBytes &&
         fileBytes - detail::bsiHeaderBytes >= dataBytes &&
         std::fseek(file, detail::bsiHeaderBytes, SEEK_SET) == 0;
  }
  if (!ok) {
    std::fclose(file);
    return nullptr;
  }
  width = fileWidth;
  height = fileHeight;
  return file;
}

// One read of all indexes, then little-endian decoding in place.
bool CImageSegmentationIndexFile::ReadBSIFileData(std::FILE* file, INDEX* data,
                                                  std::int32_t width, std::int32_t height) {
  if (file == nullptr || width < 0 || height < 0) return false;
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  if (count > maxPixelCount) return false;
  if (count == 0) return true;
  if (data == nullptr) return false;
  const std::size_t items = static_cast<std::size_t>(count);
  if (std::fread(data, sizeof(INDEX), items, file) != items) return false;
  for (std::size_t i = 0; i < items; ++i) {
    unsigned char bytes[sizeof(INDEX)];
    std::memcpy(bytes, &data[i], sizeof bytes);
    data[i] = detail::ToSigned(detail::DecodeLittleEndian(bytes));
  }
  return true;
}

// Keyword lines up to "data"; unknown keywords are skipped, unsupported
// variants (non-ASCII, inverted, flip-flopped) reject the file.
std::FILE* CImageSegmentationIndexFile::ReadSEGFileHeader(const char* path, std::int32_t& width,
                                                          std::int32_t& height) {
  width = -1;
  height = -1;
  std::string reason;
  std::FILE* file = quarrow::OpenRegularFile(path, reason);
  if (file == nullptr) return nullptr;

  std::int32_t fileWidth = -1;
  std::int32_t fileHeight = -1;
  char keyword[detail::segKeywordChars + 1];
  char value[detail::segValueBytes];
  for (;;) {
    if (std::fscanf(file, "%1023s", keyword) != 1) break;
    // A word that filled the buffer and goes on is too long.
    const int next = std::getc(file);
    if (next != EOF && !std::isspace(next)) break;
    if (next != EOF) std::ungetc(next, file);
    if (std::fgets(value, sizeof value, file) == nullptr) value[0] = '\0';

    if (strcasecmp(keyword, "format") == 0) {
      if (std::strstr(value, "ascii") == nullptr || std::strstr(value, "cr") == nullptr) break;
    } else if (strcasecmp(keyword, "width") == 0) {
      const char* text = value;
      if (!detail::ParseInt32(text, fileWidth)) break;
    } else if (strcasecmp(keyword, "height") == 0) {
      const char* text = value;
      if (!detail::ParseInt32(text, fileHeight)) break;
    } else if (strcasecmp(keyword, "invert") == 0 || strcasecmp(keyword, "flipflop") == 0) {
      if (std::strchr(value, '0') == nullptr) break;
    } else if (strcasecmp(keyword, "data") == 0) {
      if (!detail::IsAcceptedSize(fileWidth, fileHeight)) break;
      // The data lines start after the whole "data" line, however long.
      const std::size_t length = std::strlen(value);
      if (length == 0 || value[length - 1] != '\n') detail::SkipLine(file);
      // Every row needs a data line of its own, of at least 8 bytes ("s r a b"
      // and a line end; 7 for a last line without one): a file too short for
      // its rows is refused before a grid is made for it.
      const long start = std::ftell(file);
      if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) break;
      const long end = std::ftell(file);
      const bool room = end >= start && (end - start + 1) / 8 >= fileHeight;
      if (!room || std::fseek(file, start, SEEK_SET) != 0) break;
      if (!detail::RunsCanCoverGrid(file, fileWidth, fileHeight) ||
          std::fseek(file, start, SEEK_SET) != 0)
        break;
      width = fileWidth;
      height = fileHeight;
      return file;
    }
  }
  std::fclose(file);
  return nullptr;
}

// Runs "s r c1 c2" into a grid of -1s; each pixel exactly once.
bool CImageSegmentationIndexFile::ReadSEGFileData(std::FILE* file, INDEX* data,
                                                  std::int32_t width, std::int32_t height) {
  if (file == nullptr || data == nullptr || !detail::IsAcceptedSize(width, height)) return false;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::fill(data, data + count, INDEX(-1));

  std::int32_t segment, row, first, last;
  while (detail::ReadRun(file, segment, row, first, last)) {
    if (!detail::RunFits(row, first, last, width, height)) return false;
    INDEX* run = data + static_cast<std::size_t>(row) * width;
    for (std::int32_t column = first; column <= last; ++column) {
      if (run[column] != -1) return false;
      run[column] = segment;
    }
  }
  return std::find(data, data + count, INDEX(-1)) == data + count;
}

// Dispatch on the format; unknown formats read nothing.
std::FILE* CImageSegmentationIndexFile::ReadFileHeader(int format, const char* path,
                                                       std::int32_t& width,
                                                       std::int32_t& height) {
  switch (format) {
    case bsi_format: return ReadBSIFileHeader(path, width, height);
    case seg_format: return ReadSEGFileHeader(path, width, height);
    default: return nullptr;
  }
}

// Dispatch on the format; unknown formats fail.
bool CImageSegmentationIndexFile::ReadFileData(int format, std::FILE* file, INDEX* data,
                                               std::int32_t width, std::int32_t height) {
  switch (format) {
    case bsi_format: return ReadBSIFileData(file, data, width, height);
    case seg_format: return ReadSEGFileData(file, data, width, height);
    default: return false;
  }
}

// Header first; the data only into a buffer of exactly the file's size.
std::int32_t CImageSegmentationIndexFile::Load(const char* path, std::int32_t& width,
                                               std::int32_t& height, INDEX* data) {
  const int format = WhichSegmentationIndexFile(path);
  if (format < 0) return -1;
  std::int32_t fileWidth = 0;
  std::int32_t fileHeight = 0;
  std::FILE* file = ReadFileHeader(format, path, fileWidth, fileHeight);
  if (file == nullptr) return -1;
  if (data == nullptr || fileWidth != width || fileHeight != height) {
    width = fileWidth;
    height = fileHeight;
    std::fclose(file);
    return 0;
  }
  const bool ok = ReadFileData(format, file, data, fileWidth, fileHeight);
  std::fclose(file);
  return ok ? 1 : -1;
}

// Header, grid sized to it, data.
std::int32_t CImageSegmentationIndexFile::Load(const char* path, SEGMENTATION& grid) {
  const int format = WhichSegmentationIndexFile(path);
  if (format < 0) return -1;
  std::int32_t fileWidth = 0;
  std::int32_t fileHeight = 0;
  std::FILE* file = ReadFileHeader(format, path, fileWidth, fileHeight);
  if (file == nullptr) return -1;
  bool ok = grid.Init(fileWidth, fileHeight);
  ok = ok && ReadFileData(format, file, grid.mIndexes.data(), fileWidth, fileHeight);
  std::fclose(file);
  return ok ? 1 : -1;
}

// The header, then the indexes in little-endian order; a failed write or
// close (which flushes) makes the result false.
bool CImageSegmentationIndexFile::Save(const char* path, std::int32_t width, std::int32_t height,
                                       const INDEX* data, int format) {
  Q_ASSERT(format==bsi_format);
  if (path == nullptr || width < 0 || height < 0) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  Q_ASSERT(data != nullptr || count == 0);

  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;

  bool ok = true;
  unsigned char header[detail::bsiHeaderBytes];
  detail::EncodeLittleEndian(detail::bsiMagic, header);
  detail::EncodeLittleEndian(detail::bsiVersion, header + 4);
  detail::EncodeLittleEndian(static_cast<std::uint32_t>(width), header + 8);
  detail::EncodeLittleEndian(static_cast<std::uint32_t>(height), header + 12);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The indexes are stored as they lie in memory: one write, no copy.
  ok = quarrow::WriteHeadAndBody(file, header, sizeof header, data, static_cast<std::size_t>(4 * count));
#else
  ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(4 * count, detail::saveChunkBytes)));
  std::size_t used = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (used == buffer.size()) {
      ok = ok && std::fwrite(buffer.data(), 1, used, file) == used;
      used = 0;
    }
    detail::EncodeLittleEndian(static_cast<std::uint32_t>(data[i]), &buffer[used]);
    used += 4;
  }
  ok = ok && std::fwrite(buffer.data(), 1, used, file) == used;
#endif
  ok = std::fclose(file) == 0 && ok;
  // A partly written file is not left behind as if it were whole (a device
  // such as /dev/full is never removed).
  struct stat info;
  if (!ok && ::stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
  return ok;
}

// The grid's size and indexes.
bool CImageSegmentationIndexFile::Save(const char* path, const SEGMENTATION& grid, int format) {
  return Save(path, grid.mWidth, grid.mHeight, grid.mIndexes.data(), format);
}

}  // namespace segmentation
