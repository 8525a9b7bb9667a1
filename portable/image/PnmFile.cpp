/*
 * Turns grey and colour maps held in memory into a header or an image, and writes raw ones. Both
 * readers start with ParseHeader, which checks the magic, lets a CHeaderReader take the three
 * numbers in file order and refuses sizes the rest could not handle, so later arithmetic relies on
 * its limits. ReadPnmHeader also passes on mCut, so that a caller holding just the start of a file
 * can retry with more bytes. DecodePnm checks the data length, asks beforePixels, then fills a
 * local image through DecodeRaw or DecodePlain. Writing shares none of that path and goes through
 * WriteFileWith.
 */
#include "image/PnmFile.h"

#include "common/HeadedFile.h"
#include "image/OutputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace image {
namespace detail {

namespace {

/// The largest maximum value of the format (16-bit samples).
const std::uint64_t kLargestMaxValue = 65535;

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The header as read, with the file position of the first sample.
struct CPnmHeader {
  char mKind = 0;  // the digit after "P"
  std::uint64_t mWidth = 0, mHeight = 0, mMaxValue = 0;
  std::int32_t mChannels = 0;
  bool mPlain = false;
  std::size_t mDataOffset = 0;
  bool mCut = false;  // the bytes ended within the header
};

/// Reads the header's bytes from the start of the file.
class CHeaderReader {
 public:
  explicit CHeaderReader(const BYTES& file) : mFile(file) {}

  /// Skips whitespace and comments; true when there was at least one.
  bool SkipSeparators() {
    const std::size_t start = mAt;
    while (mAt < mFile.size()) {
      if (IsSpace(mFile[mAt])) {
        ++mAt;
      } else if (mFile[mAt] == '#') {
        SkipComment();
      } else {
        break;
      }
    }
    return mAt > start;
  }

  /// Reads the number `what` after its separator; refuses one that is
  /// missing, is not a number or is above `largest`.
  bool Number(const char* what, std::uint64_t largest, std::uint64_t& value, std::string& reason) {
    // A number glued to what precedes it is refused here: in "P53 2" the magic is P5 and the "3"
    // has no separator. At the end of the bytes the next test answers instead, so that the header
    // counts as cut, not as malformed.
    if (!SkipSeparators() && mAt < mFile.size()) return NotANumber(what, reason);
    if (mAt == mFile.size()) {
      mReachedEnd = true;
      reason = std::string("the header ends before the ") + what;
      return false;
    }
    if (!IsDigit(mFile[mAt])) return NotANumber(what, reason);
    const std::size_t start = mAt;
    bool fits = true;
    value = 0;
    for (; mAt < mFile.size() && IsDigit(mFile[mAt]); ++mAt) {
      value = value * 10 + (mFile[mAt] - '0');
      if (value > largest) {
        fits = false;
        // One above the limit is enough to stay too large: with any further digit, ten times this
        // value exceeds `largest` again. The loop still runs on, so that the message can quote the
        // digits.
        value = largest + 1;  // kept there, so that the digits cannot wrap it round
      }
    }
    if (mAt == mFile.size()) mReachedEnd = true;  // more digits may follow in the file
    // Tested before the range, so an overlong number with a letter in it is reported as not a
    // number. A "#" may follow the last digit directly.
    if (mAt < mFile.size() && !IsSpace(mFile[mAt]) && mFile[mAt] != '#') return NotANumber(what, reason);
    if (!fits) {
      reason = std::string("the ") + what + " " + Digits(start) + " does not fit (at most " +
               std::to_string(largest) + ")";
      return false;
    }
    return true;
  }

  /// True once a read ran into the end of the bytes.
  bool ReachedEnd() const { return mReachedEnd; }

  /// Takes the one whitespace character, or the comment and its line end,
  /// that ends the header; the samples start after it.
  std::size_t DataOffset() {
    // Just one whitespace character is taken, since a raw sample may itself have the value of a
    // space or line end; skipping more would shift all the samples.
    if (mAt < mFile.size() && mFile[mAt] == '#') {
      SkipComment();
      if (mAt < mFile.size()) ++mAt;  // the line end
    } else if (mAt < mFile.size()) {
      ++mAt;
    }
    return mAt;
  }

 private:
  void SkipComment() {
    while (mAt < mFile.size() && mFile[mAt] != '\n' && mFile[mAt] != '\r') ++mAt;
    // A comment without a line end may go on in the file, with header numbers after it.
    if (mAt == mFile.size()) mReachedEnd = true;
  }

  bool NotANumber(const char* what, std::string& reason) {
    reason = std::string("the ") + what + " is not a number";
    return false;
  }

  /// The digits from `start` on, cut to a length fit for a message.
  std::string Digits(std::size_t start) const {
    std::string digits(mFile.begin() + start, mFile.begin() + mAt);
    if (digits.size() > 24) digits = digits.substr(0, 20) + "...";
    return digits;
  }

  const BYTES& mFile;
  // Needs a file of at least two bytes, which ParseHeader checks first; the end tests compare with
  // ==, so the position must never start beyond the end.
  std::size_t mAt = 2;  // after the magic
  bool mReachedEnd = false;
};

bool ParseHeader(const BYTES& file, CPnmHeader& header, std::string& reason) {
  // Too short to show the magic, so more bytes could still change the verdict.
  if (file.size() < 2) header.mCut = true;
  if (file.size() < 2 || file[0] != 'P') {
    reason = "not a PGM or PPM file (no P2, P3, P5 or P6 at its start)";
    return false;
  }
  header.mKind = static_cast<char>(file[1]);
  switch (header.mKind) {
    case '2': header.mChannels = 1; header.mPlain = true; break;
    case '3': header.mChannels = 3; header.mPlain = true; break;
    case '5': header.mChannels = 1; break;
    case '6': header.mChannels = 3; break;
    case '1':
    case '4':
      reason = std::string("a bitmap (P") + header.mKind + "): only grey and colour maps are read";
      return false;
    case '7':
      reason = "a PAM file (P7): only grey and colour maps are read";
      return false;
    default:
      reason = "not a PGM or PPM file (no P2, P3, P5 or P6 at its start)";
      return false;
  }
  CHeaderReader reader(file);
  // The && stops at the first number that fails, which keeps its reason from being overwritten and
  // leaves the later ones unread.
  const bool numbers = reader.Number("width", INT32_MAX, header.mWidth, reason) &&
                       reader.Number("height", INT32_MAX, header.mHeight, reason) &&
                       reader.Number("maximum value", kLargestMaxValue, header.mMaxValue, reason);
  // Taken before DataOffset, which may also run into the end: by then all three numbers are read,
  // and a comment cut off behind them is no reason to read the header again.
  header.mCut = reader.ReachedEnd();
  if (!numbers) return false;
  header.mDataOffset = reader.DataOffset();

  if (header.mWidth == 0 || header.mHeight == 0) {
    reason = "an image without pixels (" + SizeText(header.mWidth, header.mHeight) + ")";
    return false;
  }
  if (header.mMaxValue == 0) {
    reason = "the maximum value is 0";
    return false;
  }
  // Number lets values up to 65535 through so that a 16-bit file gets this reason rather than
  // "does not fit".
  if (header.mMaxValue > 255) {
    reason = "16-bit samples (maximum value " + std::to_string(header.mMaxValue) +
             "): only 8-bit samples are read";
    return false;
  }
  // The product cannot wrap: both sizes are at most 2^31 - 1, and three times their square is
  // still below 2^64. For example, 40000 x 20000 passes as grey (800 million samples) but not as
  // colour (2400 million). TImage::Reset relies on this limit.
  if (header.mWidth * header.mHeight * std::uint64_t(header.mChannels) > INT32_MAX) {
    reason = "too many samples: " + SizeText(header.mWidth, header.mHeight) + " pixels of " +
             std::to_string(header.mChannels) + " (at most 2147483647 samples)";
    return false;
  }
  return true;
}

/// Raw samples: one byte each, right after the header.
bool DecodeRaw(const BYTES& file, const CPnmHeader& header, std::uint64_t count, unsigned char* out,
               std::string& reason) {
  // No bounds check is needed below, because DecodePnm has made sure that `count` bytes follow the
  // header.
  const unsigned char* data = file.data() + header.mDataOffset;
  // No byte can exceed 255, so the samples need no check one by one.
  if (header.mMaxValue == 255) {
    std::memcpy(out, data, count);
    return true;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    if (data[i] > header.mMaxValue) {
      reason = "sample " + std::to_string(i + 1) + " is " + std::to_string(data[i]) +
               ", above the maximum value " + std::to_string(header.mMaxValue);
      return false;
    }
    out[i] = data[i];
  }
  return true;
}

/// Plain samples: decimal numbers separated by whitespace.
bool DecodePlain(const BYTES& file, const CPnmHeader& header, std::uint64_t count, unsigned char* out,
                 std::string& reason) {
  // DecodePnm's length check is just a lower bound here, as numbers may have several digits or
  // wide gaps, so each step tests for the end again. Comments are not skipped among the samples,
  // and bytes after the last sample are not looked at.
  std::size_t at = header.mDataOffset;
  for (std::uint64_t i = 0; i < count; ++i) {
    while (at < file.size() && IsSpace(file[at])) ++at;
    if (at == file.size()) {
      reason = "truncated pixel data: " + std::to_string(i) + " of " + std::to_string(count) +
               " samples";
      return false;
    }
    bool negative = false;
    if (file[at] == '+' || file[at] == '-') negative = file[at++] == '-';
    if (at == file.size() || !IsDigit(file[at])) {
      reason = "sample " + std::to_string(i + 1) + " is not a number";
      return false;
    }
    std::uint64_t value = 0;
    // Digits are consumed to the end of the number, but the value stops growing once it is too
    // large, so it cannot wrap: with maximum 255, "30000" stays at 300 and is refused below.
    for (; at < file.size() && IsDigit(file[at]); ++at)
      if (value <= header.mMaxValue) value = value * 10 + (file[at] - '0');
    // "-0" passes as 0. A negative number of any size gets this reason, as it is tested before the
    // maximum.
    if (negative && value != 0) {
      reason = "sample " + std::to_string(i + 1) + " is negative";
      return false;
    }
    if (value > header.mMaxValue) {
      reason = "sample " + std::to_string(i + 1) + " is above the maximum value " +
               std::to_string(header.mMaxValue);
      return false;
    }
    out[i] = static_cast<unsigned char>(value);
  }
  return true;
}

}  // namespace

bool ReadPnmHeader(const BYTES& file, CImageHeader& header, std::string& reason) {
  CPnmHeader pnm;
  const bool parsed = ParseHeader(file, pnm, reason);
  // Copied even when parsing failed: ReadHeaderFrom uses it to tell a header that needs more bytes
  // from one that is wrong.
  header.mCut = pnm.mCut;
  if (!parsed) return false;
  header.mWidth = static_cast<std::int32_t>(pnm.mWidth);
  header.mHeight = static_cast<std::int32_t>(pnm.mHeight);
  header.mChannels = pnm.mChannels;
  return true;
}

bool DecodePnm(const BYTES& file, TImage<unsigned char>& image, std::string& reason,
               const SIZE_CHECK& beforePixels) {
  CPnmHeader header;
  if (!ParseHeader(file, header, reason)) return false;
  const std::uint64_t count = header.mWidth * header.mHeight * std::uint64_t(header.mChannels);
  // Before allocating: a raw sample takes one byte, a plain one at least one
  // digit and one separator (the last one needs no separator).
  const std::uint64_t available = file.size() - header.mDataOffset;
  // For 3 x 2 colour pixels, count is 18: raw data needs 18 bytes, plain data at least 35. Count
  // is at least 1 here, so the subtraction cannot wrap.
  const std::uint64_t needed = header.mPlain ? 2 * count - 1 : count;
  if (available < needed) {
    reason = "truncated pixel data: " + std::to_string(available) + " of " +
             (header.mPlain ? "at least " : "") + std::to_string(needed) + " bytes for " +
             SizeText(header.mWidth, header.mHeight) + " pixels";
    return false;
  }
  if (!SizeAccepted(beforePixels, std::int64_t(header.mWidth), std::int64_t(header.mHeight), header.mChannels,
                    reason))
    return false;
  // Decoding goes into a local image, so a bad sample halfway leaves the caller's image as it was.
  TImage<unsigned char> loaded;
  loaded.Reset(static_cast<long>(header.mWidth), static_cast<long>(header.mHeight), header.mChannels, 0);
  const bool decoded = header.mPlain ? DecodePlain(file, header, count, loaded.mData, reason)
                                     : DecodeRaw(file, header, count, loaded.mData, reason);
  if (!decoded) return false;
  image = std::move(loaded);
  return true;
}

bool WriteRawPnm(const char* fileName, const TImagePointer<unsigned char>& image, bool grey) {
  const int width = image.Width(), height = image.Height(), channels = image.PixelDimension();
  const int fileChannels = grey ? 1 : 3;
  return WriteFileWith(fileName, [&](std::FILE* file) {
    // The longest header has 29 characters, with two ten-digit sizes, plus the terminating zero.
    char head[32];
    const int headBytes =
        std::snprintf(head, sizeof head, "P%c\n%u %u\n255\n", grey ? '5' : '6', unsigned(width), unsigned(height));
    if (headBytes < 0 || headBytes >= static_cast<int>(sizeof head)) return false;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // The samples already lie in memory in file order, so they can be written without a copy.
    if (fileChannels == channels)
      return quarrow::WriteHeadAndBody(file, head, std::size_t(headBytes), image.Data(), pixels * channels);
    if (std::fwrite(head, 1, std::size_t(headBytes), file) != std::size_t(headBytes)) return false;
    // What remains is a one-channel image going into a colour map. One row is buffered and reused,
    // each value written three times: 7 becomes 7 7 7. `sample` runs on from row to row, as the
    // layout has no padding.
    BYTES row(std::size_t(width) * 3);
    const unsigned char* sample = image.Data();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x, ++sample) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = *sample;
      if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
    }
    return true;
  });
}

}  // namespace detail
}  // namespace image
