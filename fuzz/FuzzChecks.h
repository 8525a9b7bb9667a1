#ifndef QUARROW_FUZZ_FUZZCHECKS_H
#define QUARROW_FUZZ_FUZZCHECKS_H

// What each fuzz target does with one input, and what must hold afterwards.
// The fuzz targets (fuzz_*.cpp) call these; the regression tests replay the
// inputs kept in tests/data/regression/ through the same functions, after
// defining FUZZ_CHECK as a test assertion. Beyond the sanitizers' own
// findings, every check compares the result with an independent reading of
// the same bytes or with a round trip through the matching writer.
//
// FUZZ_CHECK may return from the function it is used in, so every function
// here that uses it returns void.

#include "MST/MST_ContractionLoop.h"
#include "MST/MST_StepCommandWarnings.h"
#include "_programs/CommandLine.h"
#include "evaluation/DatasetSummary.h"
#include "evaluation/ScoreTable.h"
#include "MST/MST_OutputPattern.h"
#include "FuzzInputFile.h"
#include "hierarchy/HierarchyFile.h"
#include "image/image.h"
#include "segmentation/CImageSegmentationIndexFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef FUZZ_CHECK
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "Fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)
#endif

namespace fuzz {

/// The 32-bit little-endian value at bytes[offset].
inline std::uint32_t LittleEndianAt(const std::uint8_t* bytes, std::size_t offset) {
  return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
         std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

/// Two's-complement reading of a 32-bit field.
inline std::int32_t AsSigned(std::uint32_t value) {
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// ---------------------------------------------------------------- image loader

/// Loads the bytes as an image file of the format that `extension` names
/// ("pnm", "png", "jpg"). A refused file leaves the target image as it was.
/// A loaded image keeps the image invariants (an anymap needs at least one
/// byte of the file per sample), and is written back as exactly the raw
/// anymap of its samples, which loads again as the same image.
inline void CheckImageLoader(const std::uint8_t* data, std::size_t size, const std::string& extension) {
  static const CFuzzFile input(("in." + extension).c_str());
  static const CFuzzFile copy("copy.pnm");
  FUZZ_CHECK(input.Write(data, size));

  image::TImage<unsigned char> loaded;
  loaded.Reset(2, 1, 1, 77);
  if (!image::LoadImage(input.Path(), loaded)) {
    FUZZ_CHECK(loaded.Width() == 2 && loaded.Height() == 1 && loaded.PixelDimension() == 1);
    FUZZ_CHECK(loaded.mBuffer.size() == 2 && loaded.mBuffer[0] == 77 && loaded.mBuffer[1] == 77);
    return;
  }
  const std::int64_t width = loaded.Width(), height = loaded.Height();
  const std::int64_t channels = loaded.PixelDimension();
  FUZZ_CHECK(width > 0 && height > 0 && (channels == 1 || channels == 3));
  const std::int64_t samples = width * height * channels;
  FUZZ_CHECK(samples <= INT32_MAX);
  FUZZ_CHECK(loaded.mBuffer.size() == static_cast<std::size_t>(samples));
  FUZZ_CHECK(loaded.Data() == loaded.mBuffer.data());
  if (extension == "pnm") FUZZ_CHECK(static_cast<std::uint64_t>(samples) <= size);

  FUZZ_CHECK(image::SaveImage(copy.Path(), loaded));
  const std::string expected = std::string(channels == 1 ? "P5\n" : "P6\n") +
                               std::to_string(width) + " " + std::to_string(height) +
                               "\n255\n" +
                               std::string(loaded.mBuffer.begin(), loaded.mBuffer.end());
  FUZZ_CHECK(copy.Read() == expected);
  image::TImage<unsigned char> again;
  FUZZ_CHECK(image::LoadImage(copy.Path(), again));
  FUZZ_CHECK(again.Width() == width && again.Height() == height &&
             again.PixelDimension() == channels && again.mBuffer == loaded.mBuffer);
}

/// A PNG file with the CRC of every whole chunk recomputed, so that mutated
/// chunks reach the checks behind the CRC. Other bytes are kept.
inline std::string WithPngCrcsMended(const std::uint8_t* data, std::size_t size) {
  std::string png(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = std::uint32_t(std::uint8_t(png[at])) << 24 |
                                 std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
                                 std::uint32_t(std::uint8_t(png[at + 2])) << 8 |
                                 std::uint32_t(std::uint8_t(png[at + 3]));
    if (length > png.size() - at - 12) break;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(&png[at + 4]),
                            static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    at += 12 + std::size_t(length);
  }
  return png;
}

// ---------------------------------------------------------- segment-index files

typedef segmentation::CImageSegmentationIndexFile CIndexFile;

/// Reads the bytes as a ".bsi" file and compares the reader with a reading
/// of the header and indexes done here: the same acceptance, the same sizes
/// and values through both Load functions, and Save gives back the file up
/// to the end of its indexes.
inline void CheckBsiReader(const std::uint8_t* data, std::size_t size) {
  static const CFuzzFile input("in.bsi");
  static const CFuzzFile copy("copy.bsi");
  FUZZ_CHECK(input.Write(data, size));

  std::int64_t fileWidth = 0, fileHeight = 0;
  bool valid = size >= 16 && LittleEndianAt(data, 0) == 0x00425349u && LittleEndianAt(data, 4) == 1u;
  if (valid) {
    fileWidth = AsSigned(LittleEndianAt(data, 8));
    fileHeight = AsSigned(LittleEndianAt(data, 12));
    valid = fileWidth > 0 && fileHeight > 0 && fileWidth * fileHeight <= CIndexFile::maxPixelCount &&
            static_cast<std::int64_t>(size) - 16 >= 4 * fileWidth * fileHeight;
  }

  std::int32_t width = 0, height = 0;
  const std::int32_t query = CIndexFile::Load(input.Path(), width, height, nullptr);
  segmentation::SEGMENTATION grid;
  const std::int32_t loaded = CIndexFile::Load(input.Path(), grid);
  FUZZ_CHECK(query == (valid ? 0 : -1));
  FUZZ_CHECK(loaded == (valid ? 1 : -1));
  if (!valid) return;

  FUZZ_CHECK(width == fileWidth && height == fileHeight);
  FUZZ_CHECK(grid.mWidth == fileWidth && grid.mHeight == fileHeight);
  const std::size_t count = static_cast<std::size_t>(fileWidth * fileHeight);
  FUZZ_CHECK(grid.mIndexes.size() == count);
  for (std::size_t i = 0; i < count; ++i)
    FUZZ_CHECK(grid.mIndexes[i] == AsSigned(LittleEndianAt(data, 16 + 4 * i)));

  std::vector<INDEX> buffer(count, 12345);
  FUZZ_CHECK(CIndexFile::Load(input.Path(), width, height, buffer.data()) == 1);
  FUZZ_CHECK(buffer == grid.mIndexes);
  // A buffer of another size is not filled; the call tells the file's size.
  std::int32_t otherWidth = width + 1, otherHeight = height;
  FUZZ_CHECK(CIndexFile::Load(input.Path(), otherWidth, otherHeight, buffer.data()) == 0);
  FUZZ_CHECK(otherWidth == width && otherHeight == height);

  FUZZ_CHECK(CIndexFile::Save(copy.Path(), grid));
  FUZZ_CHECK(copy.Read() == std::string(reinterpret_cast<const char*>(data), 16 + 4 * count));
}

/// The largest grid the ".seg" check reads. A text file of a few bytes may
/// declare up to maxPixelCount pixels (a run covers a whole row in one
/// line), and the reader then rightly fills a grid of up to 2 GiB; such
/// inputs are only size-queried, so that the fuzzer's memory limit measures
/// the reader rather than the format.
const std::int64_t kMaxSegPixelsRead = std::int64_t(1) << 22;

/// Writes a grid as ".seg" text: the header, then one run per stretch of
/// equal indexes in each row.
inline std::string SegText(const segmentation::SEGMENTATION& grid) {
  std::string text = "format ascii cr\nwidth " + std::to_string(grid.mWidth) + "\nheight " +
                     std::to_string(grid.mHeight) + "\ndata\n";
  for (std::int32_t y = 0; y < grid.mHeight; ++y) {
    std::int32_t first = 0;
    for (std::int32_t x = 1; x <= grid.mWidth; ++x) {
      if (x < grid.mWidth && grid(x, y) == grid(first, y)) continue;
      text += std::to_string(grid(first, y)) + " " + std::to_string(y) + " " +
              std::to_string(first) + " " + std::to_string(x - 1) + "\n";
      first = x;
    }
  }
  return text;
}

/// Reads the bytes as a ".seg" file. Both Load functions agree on acceptance,
/// size and indexes; an accepted file covers every pixel; the grid written
/// back as plain runs reads again as the same grid.
inline void CheckSegReader(const std::uint8_t* data, std::size_t size) {
  static const CFuzzFile input("in.seg");
  static const CFuzzFile copy("copy.seg");
  FUZZ_CHECK(input.Write(data, size));

  std::int32_t width = 0, height = 0;
  const std::int32_t query = CIndexFile::Load(input.Path(), width, height, nullptr);
  FUZZ_CHECK(query == 0 || query == -1);
  if (query == 0) {
    FUZZ_CHECK(width > 0 && height > 0);
    FUZZ_CHECK(std::int64_t(width) * height <= CIndexFile::maxPixelCount);
    if (std::int64_t(width) * height > kMaxSegPixelsRead) return;
  }

  segmentation::SEGMENTATION grid;
  const std::int32_t loaded = CIndexFile::Load(input.Path(), grid);
  if (query == -1) {
    FUZZ_CHECK(loaded == -1);
    return;
  }
  FUZZ_CHECK(loaded == 1 || loaded == -1);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<INDEX> buffer(count, 12345);
  const std::int32_t intoBuffer = CIndexFile::Load(input.Path(), width, height, buffer.data());
  FUZZ_CHECK(intoBuffer == loaded);
  if (loaded != 1) return;

  FUZZ_CHECK(grid.mWidth == width && grid.mHeight == height && grid.mIndexes.size() == count);
  FUZZ_CHECK(buffer == grid.mIndexes);
  for (INDEX index : grid.mIndexes) FUZZ_CHECK(index != -1);

  const std::string text = SegText(grid);
  FUZZ_CHECK(copy.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  segmentation::SEGMENTATION again;
  FUZZ_CHECK(CIndexFile::Load(copy.Path(), again) == 1);
  FUZZ_CHECK(again.mWidth == width && again.mHeight == height && again.mIndexes == grid.mIndexes);
}

// ---------------------------------------------------------------- hierarchy files

/// Whether a decoded hierarchy keeps its invariants, checked here on its
/// own: every level's sizes add up to the pixels, the background holds
/// none and every other face some, parents lie in the next level with the
/// background going into the background and nothing else, and altitudes
/// never fall from a face to its parent.
inline void CheckHierarchyInvariants(const hierarchy::CHierarchy& h) {
  const std::int64_t pixels = std::int64_t(h.mWidth) * h.mHeight;
  FUZZ_CHECK(h.mWidth > 0 && h.mHeight > 0 && (h.mChannels == 1 || h.mChannels == 3));
  FUZZ_CHECK(static_cast<std::int64_t>(h.mPixelRegion.size()) == (h.mLevels.empty() ? 0 : pixels));
  for (std::size_t l = 0; l < h.mLevels.size(); ++l) {
    const hierarchy::CLevel& level = h.mLevels[l];
    const std::size_t faces = static_cast<std::size_t>(level.mFaceCount);
    FUZZ_CHECK(level.mFaceCount >= 2 && level.mBackground >= 0 && level.mBackground < level.mFaceCount);
    FUZZ_CHECK(level.mSize.size() == faces && level.mColour.size() == faces && level.mAltitude.size() == faces);
    std::int64_t total = 0;
    for (std::size_t f = 0; f < faces; ++f) {
      total += level.mSize[f];
      FUZZ_CHECK((static_cast<INDEX>(f) == level.mBackground) == (level.mSize[f] == 0));
    }
    FUZZ_CHECK(total == pixels);
    if (l + 1 == h.mLevels.size()) {
      FUZZ_CHECK(level.mParent.empty());
      continue;
    }
    const hierarchy::CLevel& next = h.mLevels[l + 1];
    FUZZ_CHECK(level.mParent.size() == faces && next.mAltitude.size() == static_cast<std::size_t>(next.mFaceCount));
    for (std::size_t f = 0; f < faces; ++f) {
      const INDEX parent = level.mParent[f];
      FUZZ_CHECK(parent >= 0 && parent < next.mFaceCount);
      FUZZ_CHECK((parent == next.mBackground) == (static_cast<INDEX>(f) == level.mBackground));
      if (static_cast<INDEX>(f) != level.mBackground) FUZZ_CHECK(next.mAltitude[parent] >= level.mAltitude[f]);
    }
  }
  for (INDEX face : h.mPixelRegion) FUZZ_CHECK(face >= 0 && face < h.mLevels[0].mFaceCount);
}

/// Reads the bytes as a hierarchy file, from memory and from a file, which
/// must agree. A refused file has a one-line reason; an accepted one keeps
/// the invariants, and encoding it again gives a file that decodes to the
/// same hierarchy and encodes to the same bytes.
inline void CheckHierarchyReader(const std::uint8_t* data, std::size_t size) {
  static const CFuzzFile input("in.qtree");
  FUZZ_CHECK(input.Write(data, size));

  hierarchy::CHierarchy decoded, fromFile;
  std::string reason, fileReason;
  const bool accepted = hierarchy::DecodeHierarchy(data, size, decoded, reason);
  FUZZ_CHECK(hierarchy::ReadHierarchyFile(input.Path(), fromFile, fileReason) == accepted);
  if (!accepted) {
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos && reason == fileReason);
    return;
  }
  CheckHierarchyInvariants(decoded);

  std::vector<unsigned char> again, third;
  hierarchy::EncodeHierarchy(decoded, again);
  hierarchy::CHierarchy round;
  FUZZ_CHECK(hierarchy::DecodeHierarchy(again.data(), again.size(), round, reason));
  FUZZ_CHECK(round.mWidth == decoded.mWidth && round.mHeight == decoded.mHeight &&
             round.mChannels == decoded.mChannels && round.mPixelRegion == decoded.mPixelRegion &&
             round.mLevels.size() == decoded.mLevels.size());
  for (std::size_t l = 0; l < round.mLevels.size(); ++l) {
    const hierarchy::CLevel& a = round.mLevels[l];
    const hierarchy::CLevel& b = decoded.mLevels[l];
    FUZZ_CHECK(a.mFaceCount == b.mFaceCount && a.mBackground == b.mBackground && a.mParent == b.mParent &&
               a.mSize == b.mSize && a.mColour == b.mColour && a.mAltitude == b.mAltitude);
  }
  hierarchy::EncodeHierarchy(round, third);
  FUZZ_CHECK(third == again);
}

// ---------------------------------------------------------------- command line

/// A fixed, repeatable stand-in for rand: never 2147483647, so a rejection
/// probability of 1 clears every mark.
inline int FuzzRandom() {
  static std::uint32_t state = 12345u;
  state = state * 1103515245u + 12345u;
  return static_cast<int>(state % 2147483647u);
}

/// Reads the step commands the way one contraction step does, [r][b][r][c][r],
/// with the random filtering on a few marks; then the whole text command by
/// command: each read moves on by at least one character, never past the
/// end, and gives the lower-cased letter it passed.
inline void CheckStepCommands(const std::string& commands) {
  const char* const begin = commands.c_str();
  const char* const end = begin + std::strlen(begin);

  std::vector<bool> marks(16, true);
  const char* cursor = begin;
  char command = 0;
  double parameter = 0.0;
  auto filter = [&marks](double probability) {
    std::vector<bool> before = marks;
    RandomFilterEdges(marks, probability, FuzzRandom);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (!before[i]) FUZZ_CHECK(!marks[i]);                           // never set again
      if (!(probability > 0.0)) FUZZ_CHECK(marks[i] == before[i]);     // 0, negative, NaN
      if (probability >= 1.0) FUZZ_CHECK(!marks[i]);
    }
  };
  GetNextStepCharAndParameter(cursor, command, parameter);
  if (command == 'r') {
    filter(parameter);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'b') GetNextStepCharAndParameter(cursor, command, parameter);
  if (command == 'r') {
    filter(parameter);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'c') GetNextStepCharAndParameter(cursor, command, parameter);
  if (command == 'r') {
    filter(parameter);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  FUZZ_CHECK(cursor >= begin && cursor <= end);

  cursor = begin;
  std::size_t reads = 0;
  for (;;) {
    const char* before = cursor;
    parameter = 0.0;
    if (!GetNextStepCharAndParameter(cursor, command, parameter)) {
      FUZZ_CHECK(cursor == end && command == 0);
      break;
    }
    FUZZ_CHECK(cursor > before && cursor <= end);
    FUZZ_CHECK(command == static_cast<char>(std::tolower(static_cast<unsigned char>(*before))));
    FUZZ_CHECK(++reads <= commands.size());
  }
}

/// Level numbers whose names a run may make: the list's 0, the first levels,
/// the points where another digit starts, the largest number, and one taken
/// from the input.
inline std::vector<std::int32_t> LevelsToFormat(const std::uint8_t* data, std::size_t size) {
  std::vector<std::int32_t> levels = {0, 1, 7, 8, 9, 10, 15, 16, 99, 100, 999, 1000, 65535, 65536,
                                      99999999, 100000000, 999999999, 1000000000, INT32_MAX};
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  levels.push_back(static_cast<std::int32_t>(hash & 0x7fffffffu));
  return levels;
}

/// Splits the bytes at NUL bytes into the arguments after the program name
/// (at most 64) and runs them through the argument grammar, the output-pattern
/// check and the step-command reader. An accepted pattern gives a name that
/// fits for every level number.
inline void CheckCommandLine(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  const char* text = reinterpret_cast<const char*>(data);
  for (std::size_t start = 0; start < size && words.size() < 64;) {
    const void* nul = std::memchr(text + start, '\0', size - start);
    const std::size_t stop = nul ? static_cast<const char*>(nul) - text : size;
    words.emplace_back(text + start, stop - start);
    start = stop + 1;
  }
  std::vector<const char*> argv = {"quarrow"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  const CCommandLine commandLine = ParseCommandLine(argc, argv.data());
  // The input file is the first argument after the leading options and "--".
  int input = 1;
  while (input < argc && std::strncmp(argv[input], "--", 2) == 0) {
    const bool end = argv[input][2] == '\0';
    ++input;
    if (end) break;
  }
  if (argc - input < 2) FUZZ_CHECK(commandLine.mRequest != request_run);
  if (commandLine.mRequest == request_refused)
    FUZZ_CHECK(!commandLine.mRefusal.empty() && commandLine.mRefusal.find('\n') == std::string::npos);
  if (commandLine.mRequest != request_run) return;
  const CRunParameters& p = commandLine.mParameters;
  FUZZ_CHECK(p.mInputFile == argv[input] && p.mOutputPattern == argv[input + 1]);
  FUZZ_CHECK(p.mK > 0);
  FUZZ_CHECK(p.mStrategy == reduction_mis || p.mStrategy == reduction_mies ||
             p.mStrategy == reduction_d3p);

  const char* pattern = p.mOutputPattern.c_str();
  const PATTERN_CHECK check = CheckOutputPattern(pattern);
  const std::string refusal = PatternRefusalMessage(check, pattern);
  FUZZ_CHECK(refusal.empty() == (check == pattern_ok) && refusal.find('\n') == std::string::npos);
  if (check == pattern_ok) {
    for (std::int32_t level : LevelsToFormat(data, size)) {
      char name[kFileNameBufferSize];
      FUZZ_CHECK(FormatLevelFileName(pattern, level, name));
      FUZZ_CHECK(std::strlen(name) <= static_cast<std::size_t>(kMaxFormattedNameLength));
    }
  }
  CheckStepCommands(p.mStepCommands);
  for (const std::string& warning : StepCommandWarnings(p.mStepCommands.c_str()))
    FUZZ_CHECK(!warning.empty() && warning.find('\n') == std::string::npos);
}

// ---------------------------------------------------------------- score table

/// The table written back with the columns the summary reads, each number
/// with the digits that read back as the same double.
inline std::string ScoreTableText(const evaluation::CScoreTable& table) {
  std::string text = "level,regions,pri," + table.mViColumn +
                     ",level_boundary,level_matched,truth_boundary,truth_matched,covering_sum,truth_area" +
                     (table.mScales ? ",scale\n" : "\n");
  char line[512];
  for (const evaluation::CScoreRow& row : table.mRows) {
    const evaluation::CPooledCounts& c = row.mCounts;
    std::snprintf(line, sizeof line, "%d,%lld,%.17g,%.17g,%lld,%lld,%lld,%lld,%.17g,%lld", int(row.mLevel),
                  static_cast<long long>(row.mRegionCount), row.mRandIndex, row.mVariationOfInformation,
                  static_cast<long long>(c.mLevelBoundary), static_cast<long long>(c.mLevelMatched),
                  static_cast<long long>(c.mTruthBoundary), static_cast<long long>(c.mTruthMatched),
                  c.mCoveringSum, static_cast<long long>(c.mTruthArea));
    text += line;
    if (table.mScales) {
      std::snprintf(line, sizeof line, ",%.17g", row.mScale);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

inline bool SameRow(const evaluation::CScoreRow& a, const evaluation::CScoreRow& b) {
  return a.mLevel == b.mLevel && a.mRegionCount == b.mRegionCount && a.mRandIndex == b.mRandIndex &&
         a.mVariationOfInformation == b.mVariationOfInformation &&
         a.mCounts.mLevelBoundary == b.mCounts.mLevelBoundary &&
         a.mCounts.mLevelMatched == b.mCounts.mLevelMatched &&
         a.mCounts.mTruthBoundary == b.mCounts.mTruthBoundary &&
         a.mCounts.mTruthMatched == b.mCounts.mTruthMatched && a.mCounts.mCoveringSum == b.mCounts.mCoveringSum &&
         a.mCounts.mTruthArea == b.mCounts.mTruthArea && a.mScale == b.mScale;
}

inline bool InUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

/// Parses the bytes as a per-image table of the dataset summary. A refusal
/// has a reason of one line. An accepted table holds levels 1, 2, ... with
/// every column in its range; written back with every number in full it
/// reads again the same; and the summary of a dataset of it and of it
/// again, by level and by region count, scores within the ranges of the
/// measures at settings that the tables have.
inline void CheckScoreTable(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  evaluation::CScoreTable table;
  std::string reason;
  if (!evaluation::ParseScoreTable(text, table, reason)) {
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos);
    return;
  }
  FUZZ_CHECK(!table.mRows.empty());
  FUZZ_CHECK(table.mViColumn == "vi_bits" || table.mViColumn == "vi_nats");
  const std::int64_t most = std::int64_t(1) << 40;
  std::int64_t fewest = most, mostRegions = 0;
  for (std::size_t r = 0; r < table.mRows.size(); ++r) {
    const evaluation::CScoreRow& row = table.mRows[r];
    const evaluation::CPooledCounts& c = row.mCounts;
    FUZZ_CHECK(row.mLevel == std::int32_t(r + 1));
    FUZZ_CHECK(row.mRegionCount >= 0 && row.mRegionCount <= most);
    FUZZ_CHECK(c.mLevelMatched >= 0 && c.mLevelMatched <= c.mLevelBoundary && c.mLevelBoundary <= most);
    FUZZ_CHECK(c.mTruthMatched >= 0 && c.mTruthMatched <= c.mTruthBoundary && c.mTruthBoundary <= most);
    FUZZ_CHECK(c.mCoveringSum >= 0.0 && c.mCoveringSum <= double(c.mTruthArea) && c.mTruthArea <= most);
    FUZZ_CHECK(InUnitRange(row.mRandIndex));
    FUZZ_CHECK(row.mVariationOfInformation >= 0.0 && row.mVariationOfInformation <= 128.0);
    fewest = std::min(fewest, row.mRegionCount);
    mostRegions = std::max(mostRegions, row.mRegionCount);
    FUZZ_CHECK(table.mScales ? (std::fabs(row.mScale) <= 1e15 && (r == 0 || row.mScale >= table.mRows[r - 1].mScale))
                             : row.mScale == 0.0);
  }

  evaluation::CScoreTable again;
  FUZZ_CHECK(evaluation::ParseScoreTable(ScoreTableText(table), again, reason));
  FUZZ_CHECK(again.mViColumn == table.mViColumn && again.mScales == table.mScales &&
             again.mRows.size() == table.mRows.size());
  for (std::size_t r = 0; r < table.mRows.size(); ++r) FUZZ_CHECK(SameRow(again.mRows[r], table.mRows[r]));

  const std::vector<evaluation::CScoreTable> dataset = {table, again};
  for (evaluation::SUMMARY_AXIS axis : {evaluation::axis_level, evaluation::axis_regions, evaluation::axis_scale}) {
    if (axis == evaluation::axis_scale && !table.mScales) continue;
    const evaluation::CDatasetSummary summary = evaluation::SummariseDataset(dataset, axis);
    const double least = axis == evaluation::axis_level    ? 1.0
                         : axis == evaluation::axis_regions ? double(fewest)
                                                            : table.mRows.front().mScale;
    const double last = axis == evaluation::axis_level    ? double(table.mRows.size())
                        : axis == evaluation::axis_regions ? double(mostRegions)
                                                           : table.mRows.back().mScale;
    for (const evaluation::CMeasureSummary* m :
         {&summary.mRandIndex, &summary.mVariationOfInformation, &summary.mCovering, &summary.mPrecision,
          &summary.mRecall, &summary.mFMeasure}) {
      FUZZ_CHECK(m->mOdsAt >= least && m->mOdsAt <= last);
      FUZZ_CHECK(m->mOds >= 0.0 && m->mOis >= 0.0);
      FUZZ_CHECK(m == &summary.mVariationOfInformation || (InUnitRange(m->mOds) && InUnitRange(m->mOis)));
    }
    FUZZ_CHECK(!summary.mCurve.empty());
    for (const evaluation::CCurvePoint& point : summary.mCurve)
      FUZZ_CHECK(InUnitRange(point.mPrecision) && InUnitRange(point.mRecall) && InUnitRange(point.mFMeasure));
  }
}

}  // namespace fuzz

#endif
