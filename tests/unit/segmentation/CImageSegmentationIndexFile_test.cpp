/*
 * Writes segment-index files in a binary layout (.bsi) and a text layout (.seg) into a temporary
 * folder, then checks what the loaders make of them. A header reader validates the file, reports
 * its size and hands back an open stream at the first index or run, and a data reader continues
 * from there. Load answers 1 for a filled buffer, 0 for a size only and -1 for a refused file.
 * Binary expectations are byte lists built apart from the writer, so a mistake shared by saving
 * and loading still shows.
 */
#include "segmentation/CImageSegmentationIndexFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

using segmentation::CImageSegmentationIndexFile;
using segmentation::SEGMENTATION;
typedef CImageSegmentationIndexFile FILES;
typedef std::vector<unsigned char> BYTES;

// A fresh folder per test, removed with its files afterwards.
class SegmentIndexFileTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths in a
  // folder that was not made.
  void SetUp() override { ASSERT_TRUE(mDir.Ok()); }

  std::string Path(const std::string& name) const { return mDir.File(name); }
  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::string path = Path(name);
    // The qualifier is needed: the members of the same name hide the support function, and an
    // unqualified call would call this method again without end.
    testsupport::WriteFile(path, content);
    return path;
  }
  std::string WriteFile(const std::string& name, const BYTES& content) {
    // Building the string from a range keeps the zero bytes that binary headers contain; building
    // it from a pointer would stop at the first one.
    return WriteFile(name, std::string(content.begin(), content.end()));
  }
  static BYTES ReadFile(const std::string& path) {
    const std::string bytes = testsupport::ReadFile(path);
    return BYTES(bytes.begin(), bytes.end());
  }

  testsupport::TempFolder mDir;
};

// Little-endian bytes of 32-bit fields, worked out independently of the writer.
BYTES Fields(std::initializer_list<std::uint32_t> values) {
  BYTES bytes;
  // The lowest byte goes first: 0x00425349 becomes 49 53 42 00. A negative index is given as its
  // two's complement, so -1 is written 0xffffffff.
  for (std::uint32_t v : values)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((v >> shift) & 0xff);
  return bytes;
}

// The 2 by 1 file with indexes 5 and 7, byte for byte.
const BYTES smallFile = {0x49, 0x53, 0x42, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                         0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};

const std::string segHeader = "format ascii cr\nwidth 3\nheight 2\ndata\n";
// A run is segment, row, first column and last column, both columns included. These three cover 3
// + 1 + 2 = 6 pixels, the whole 3 by 2 grid, and give 0 0 0 in row 0 and 1 2 2 in row 1.
const std::string segRuns = "0 0 0 2\n1 1 0 0\n2 1 1 2\n";

TEST(WhichSegmentationIndexFileTest, NamesTheFirstExtensionFoundAnywhere) {
  // The extension need not end the name: "x.seg.txt" is a text file here, and in "dir.bsi/notes"
  // the folder part alone decides. The dot is required, so "bsi" and "a_seg" name no format.
  const struct {
    const char* name;
    int format;
  } cases[] = {
      {"RESULT.BSI", FILES::bsi_format}, {"level_01.ppm.bsi", FILES::bsi_format},
      {"a.Seg", FILES::seg_format},      {"a.bsi.seg", FILES::bsi_format},
      {"x.seg.txt", FILES::seg_format},  {"dir.bsi/notes", FILES::bsi_format},
      {"image.pgm", -1},                 {"bsi", -1},
      {"a_seg", -1},                     {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FILES::WhichSegmentationIndexFile(c.name), c.format);
  }
  EXPECT_EQ(FILES::WhichSegmentationIndexFile(nullptr), -1);
  EXPECT_STREQ(FILES::segFileExt[FILES::bsi_format], ".bsi");
  EXPECT_STREQ(FILES::segFileExt[FILES::seg_format], ".seg");
  // Each entry is an array of nine characters, not a pointer, so sizeof gives the room for eight
  // characters and the terminator.
  EXPECT_EQ(sizeof FILES::segFileExt[0], 9u);
}

TEST_F(SegmentIndexFileTest, SaveWritesHeaderAndIndexesLittleEndian) {
  const std::string path = Path("small.bsi");
  const INDEX data[] = {5, 7};
  ASSERT_TRUE(FILES::Save(path.c_str(), 2, 1, data, FILES::bsi_format));
  EXPECT_EQ(ReadFile(path), smallFile);

  // Negative and multi-byte values, saved from a grid.
  SEGMENTATION grid(2, 2);
  grid(0, 0) = -1;
  // Four different bytes, so a wrong byte order cannot go unnoticed. Its place as the second index
  // in the file also shows that x runs faster than y.
  grid(1, 0) = 0x01020304;
  // The smallest 32-bit value is written as a subtraction because 2147483648 itself does not fit
  // an int.
  grid(0, 1) = -2147483647 - 1;
  grid(1, 1) = 256;
  const std::string gridPath = Path("grid.bsi");
  ASSERT_TRUE(FILES::Save(gridPath.c_str(), grid));
  EXPECT_EQ(ReadFile(gridPath),
            Fields({0x00425349, 1, 2, 2, 0xffffffff, 0x01020304, 0x80000000, 0x100}));
}

TEST_F(SegmentIndexFileTest, LoadAsksForTheSizeThenFillsTheBuffer) {
  const std::string path = WriteFile("small.bsi", smallFile);
  std::int32_t width = 0, height = 0;
  // With a null buffer the call only reports the size, so that the caller can allocate width *
  // height indexes and call again.
  EXPECT_EQ(FILES::Load(path.c_str(), width, height, nullptr), 0);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);

  // A buffer of another size is not touched; the size is reported again.
  INDEX wrong[3] = {9, 9, 9};
  // Width and height work both ways: on entry they state the size of the buffer, on return that of
  // the file. Here 3 by 1 does not match 2 by 1, so nothing may be stored.
  std::int32_t wrongWidth = 3, wrongHeight = 1;
  EXPECT_EQ(FILES::Load(path.c_str(), wrongWidth, wrongHeight, wrong), 0);
  EXPECT_EQ(wrongWidth, 2);
  EXPECT_EQ(wrongHeight, 1);
  EXPECT_EQ(wrong[0], 9);

  INDEX data[2] = {0, 0};
  // Width and height still hold the 2 and 1 reported by the first call, which is what makes this
  // buffer acceptable.
  EXPECT_EQ(FILES::Load(path.c_str(), width, height, data), 1);
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(data[1], 7);

  SEGMENTATION grid;
  EXPECT_EQ(FILES::Load(path.c_str(), grid), 1);
  EXPECT_EQ(grid.Width(), 2);
  EXPECT_EQ(grid.Height(), 1);
  EXPECT_EQ(grid.Indexes(), (std::vector<INDEX>{5, 7}));
}

TEST_F(SegmentIndexFileTest, BinaryHeaderReaderLeavesTheFileAtTheFirstIndex) {
  const std::string path = WriteFile("small.bsi", smallFile);
  std::int32_t width = 0, height = 0;
  // The stream belongs to the caller, who has to close it.
  std::FILE* file = FILES::ReadBSIFileHeader(path.c_str(), width, height);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  unsigned char first[4];
  ASSERT_EQ(std::fread(first, 1, 4, file), 4u);
  EXPECT_EQ(BYTES(first, first + 4), Fields({5}));
  // Only one index is left: asking for two fails.
  INDEX data[2];
  // The 24-byte file has 16 bytes of header and two indexes. The fread above used up one index, so
  // 4 bytes remain where 8 are wanted.
  EXPECT_FALSE(FILES::ReadBSIFileData(file, data, 2, 1));
  std::fclose(file);
}

// Larger than the writer's buffer, so the file is written in several pieces.
TEST_F(SegmentIndexFileTest, LargeGridRoundTrips) {
  SEGMENTATION grid(1024, 300);
  // Since x stays below 100000, no two pixels share a value, and a piece written twice, dropped or
  // moved changes the comparison. Row 0 also supplies negative values.
  for (std::int32_t y = 0; y < 300; ++y)
    for (std::int32_t x = 0; x < 1024; ++x) grid(x, y) = y * 100000 - x;
  const std::string path = Path("large.bsi");
  ASSERT_TRUE(FILES::Save(path.c_str(), grid));

  const BYTES bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 16u + 4u * 1024u * 300u);
  // Pixel (x, y) sits at 16 + 4 (y * width + x).
  const std::size_t at = 16 + 4 * (299 * 1024 + 1023);
  // The last pixel starts at byte 16 + 4 * 307199 = 1228812 of 1228816, so the rest of the file is
  // exactly its index.
  EXPECT_EQ(BYTES(bytes.begin() + at, bytes.end()), Fields({299 * 100000 - 1023}));

  SEGMENTATION loaded;
  ASSERT_EQ(FILES::Load(path.c_str(), loaded), 1);
  EXPECT_EQ(loaded.Width(), 1024);
  EXPECT_EQ(loaded.Height(), 300);
  EXPECT_EQ(loaded.Indexes(), grid.Indexes());
}

TEST_F(SegmentIndexFileTest, BadBinaryFilesAreRejectedBeforeAnyBufferIsSized) {
  const std::uint32_t magic = 0x00425349;
  // A 2 by 2 grid needs four indexes, but only three follow the header: 28 bytes instead of 32.
  BYTES shortOfOne = Fields({magic, 1, 2, 2, 1, 2, 3});
  // Several files hold just as many indexes as a careless product would ask for, so a length check
  // alone would accept them. 65536 * 65536 wraps to 0 and no index follows; 0x7fffffff squared
  // wraps to 1 and one follows; -2 * -2 is 4 and four follow. Signs and the 64-bit product
  // therefore have to be checked as well. The 20000 by 20000 case is the opposite: the sizes are
  // plausible, but the file lacks the 1.6 GB of indexes.
  const struct {
    const char* what;
    BYTES bytes;
  } cases[] = {
      {"empty file", {}},
      {"truncated header", BYTES(smallFile.begin(), smallFile.begin() + 14)},
      {"wrong magic", Fields({0x00425348, 1, 2, 1, 5, 7})},
      {"version 2", Fields({magic, 2, 2, 1, 5, 7})},
      {"zero width", Fields({magic, 1, 0, 1})},
      {"zero height", Fields({magic, 1, 2, 0})},
      {"negative width", Fields({magic, 1, 0xffffffff, 1, 5})},
      {"negative height and width", Fields({magic, 1, 0xfffffffe, 0xfffffffe, 5, 7, 9, 11})},
      {"product wraps to 0 in 32 bits", Fields({magic, 1, 65536, 65536})},
      {"product wraps to 1 in 32 bits", Fields({magic, 1, 0x7fffffff, 0x7fffffff, 5})},
      {"product above the pixel limit", Fields({magic, 1, 40000, 40000, 5})},
      {"one index missing", shortOfOne},
      {"huge size, tiny file", Fields({magic, 1, 20000, 20000, 5, 7})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteFile("bad.bsi", c.bytes);
    // Values that no case declares, so that any write to the sizes by a refused load is seen.
    std::int32_t width = 11, height = 13;
    EXPECT_EQ(FILES::ReadBSIFileHeader(path.c_str(), width, height), nullptr);
    EXPECT_EQ(FILES::Load(path.c_str(), width, height, nullptr), -1);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 13);
    // A grid that already has a size shows that a refused load does not resize or empty it.
    SEGMENTATION grid(1, 1);
    EXPECT_EQ(FILES::Load(path.c_str(), grid), -1);
    EXPECT_EQ(grid.Width(), 1);
    EXPECT_EQ(grid.Height(), 1);
  }

  std::int32_t width = 0, height = 0;
  EXPECT_EQ(FILES::Load(Path("missing.bsi").c_str(), width, height, nullptr), -1);
  // Right content, but a name that names no format.
  const std::string unnamed = WriteFile("small.dat", smallFile);
  EXPECT_EQ(FILES::Load(unnamed.c_str(), width, height, nullptr), -1);
}

TEST_F(SegmentIndexFileTest, UnknownFormatsReadNothing) {
  const std::string path = WriteFile("small.bsi", smallFile);
  std::int32_t width = 0, height = 0;
  EXPECT_EQ(FILES::ReadFileHeader(2, path.c_str(), width, height), nullptr);
  // -1 is also what WhichSegmentationIndexFile returns for a name without a format, so its result
  // can be passed on without a check in between.
  EXPECT_EQ(FILES::ReadFileHeader(-1, path.c_str(), width, height), nullptr);
  std::FILE* file = FILES::ReadFileHeader(FILES::bsi_format, path.c_str(), width, height);
  ASSERT_NE(file, nullptr);
  INDEX data[2];
  // The refused call must not consume anything: the next one needs both indexes from the same
  // stream and would fail if even one were gone.
  EXPECT_FALSE(FILES::ReadFileData(2, file, data, width, height));
  EXPECT_TRUE(FILES::ReadFileData(FILES::bsi_format, file, data, width, height));
  std::fclose(file);
}

TEST_F(SegmentIndexFileTest, SaveReportsFilesThatCannotBeWritten) {
  const INDEX data[] = {5, 7};
  EXPECT_FALSE(FILES::Save(Path("no-such-folder/x.bsi").c_str(), 2, 1, data));
  EXPECT_FALSE(FILES::Save(mDir.Path().c_str(), 2, 1, data));  // a folder
  EXPECT_FALSE(FILES::Save(Path("negative.bsi").c_str(), -2, 1, data));

  // This device accepts being opened but fails each write for lack of space. The skip ends the
  // test only here, after the checks above have run.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Small enough to stay in the stream's buffer: only the flush fails.
  EXPECT_FALSE(FILES::Save("/dev/full", 2, 1, data));
  // About 4 MB of indexes do not fit a stream's buffer, so here the failure comes while indexes
  // are still being written, not at the final flush.
  SEGMENTATION large(1024, 1024);
  EXPECT_FALSE(FILES::Save("/dev/full", large));
}

TEST(SegmentIndexFileDeathTest, SavingTextStops) {
  const INDEX data[] = {5, 7};
  // The statement runs in a child process, so the stop does not end the test program. The second
  // argument is matched against the child's error output, which has to contain the failed
  // condition.
  EXPECT_DEATH(FILES::Save("/tmp/never-written.seg", 2, 1, data, FILES::seg_format),
               "format==bsi_format");
}

TEST_F(SegmentIndexFileTest, TextFileLoadsItsRuns) {
  const std::string path = WriteFile("example.seg", segHeader + segRuns);
  SEGMENTATION grid;
  ASSERT_EQ(FILES::Load(path.c_str(), grid), 1);
  EXPECT_EQ(grid.Width(), 3);
  EXPECT_EQ(grid.Height(), 2);
  EXPECT_EQ(grid.Indexes(), (std::vector<INDEX>{0, 0, 0, 1, 2, 2}));

  std::int32_t width = 0, height = 0;
  EXPECT_EQ(FILES::Load(path.c_str(), width, height, nullptr), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // 99 occurs in no run, so a pixel the loader skipped would keep it and fail the comparison.
  std::vector<INDEX> data(6, 99);
  EXPECT_EQ(FILES::Load(path.c_str(), width, height, data.data()), 1);
  EXPECT_EQ(data, (std::vector<INDEX>{0, 0, 0, 1, 2, 2}));
}

TEST_F(SegmentIndexFileTest, TextHeaderReaderLeavesTheFileAfterTheDataLine) {
  const std::string path =
      WriteFile("example.seg", "width 3\nheight 2\ndata and a long tail\n" + segRuns);
  std::int32_t width = 0, height = 0;
  std::FILE* file = FILES::ReadSEGFileHeader(path.c_str(), width, height);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  char rest[64] = {};
  // The header reader has already gone through the runs to check them, so it must set the stream
  // back to just after the "data" line. All 24 bytes of the runs have to be there again, while the
  // words after "data" are gone.
  EXPECT_EQ(std::fread(rest, 1, sizeof rest - 1, file), segRuns.size());
  EXPECT_EQ(std::string(rest), segRuns);
  std::fclose(file);
}

TEST_F(SegmentIndexFileTest, TextFileCasesAcceptedAndRejected) {
  const std::string longWord(1023, 'k');
  // Each accepted text describes the same 3 by 2 grid, which is why one expected vector serves
  // them all. The width 4294967299 is 2^32 + 3: cut to 32 bits it would be 3 and fit the runs, so
  // it must be refused while the number is parsed. In the long-value case the space and 1021
  // letters make up the 1022 characters, so the next line starts exactly at "width".
  const struct {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"pixels left uncovered", segHeader + "0 0 0 2\n1 1 0 0\n", false},
      {"a pixel covered twice", segHeader + segRuns + "3 0 1 1\n", false},
      {"run of segment -1 counts as uncovered", segHeader + "0 0 0 2\n-1 1 0 0\n2 1 1 2\n",
       false},
      {"invert 1", "invert 1\n" + segHeader + segRuns, false},
      {"INVERT 0 (keywords ignore case)", "INVERT 0\n" + segHeader + segRuns, true},
      {"flipflop 1", "flipflop 1\n" + segHeader + segRuns, false},
      {"FlipFlop 0", "FlipFlop 0\n" + segHeader + segRuns, true},
      {"format without ascii", "format binary cr\nwidth 3\nheight 2\ndata\n" + segRuns, false},
      {"format without cr", "format ascii\nwidth 3\nheight 2\ndata\n" + segRuns, false},
      {"no format line", "width 3\nheight 2\ndata\n" + segRuns, true},
      {"keywords in any case, blank and unknown lines",
       "\n  Format   ascii cr\n\nWIDTH    3\ncomment width 99\nHeight 2\n\nDATA\n" + segRuns, true},
      {"header ends before data", "format ascii cr\nwidth 3\nheight 2\n", false},
      {"no width", "height 2\ndata\n" + segRuns, false},
      {"width 0", "width 0\nheight 2\ndata\n", false},
      {"negative height", "width 3\nheight -2\ndata\n", false},
      {"width not a number", "width three\nheight 2\ndata\n" + segRuns, false},
      {"width beyond 32 bits", "width 4294967299\nheight 2\ndata\n" + segRuns, false},
      {"width * height overflows 32 bits", "width 65536\nheight 65536\ndata\n0 0 0 0\n", false},
      {"width * height above the pixel limit", "width 40000\nheight 40000\ndata\n0 0 0 0\n",
       false},
      {"row out of range", segHeader + segRuns + "4 2 0 0\n", false},
      {"negative row", segHeader + segRuns + "4 -1 0 0\n", false},
      {"last column out of range", segHeader + "0 0 0 3\n1 1 0 0\n2 1 1 2\n", false},
      {"first column after last", segHeader + "0 0 2 0\n0 0 1 1\n1 1 0 0\n2 1 1 2\n", false},
      {"reading stops at the first line without four integers",
       segHeader + segRuns + "end\n3 0 1 1\n", true},
      {"a line of three integers stops reading", segHeader + "0 0 0 2\n1 1 0\n2 1 1 2\n", false},
      {"1023-character keyword is skipped", longWord + " x\n" + segHeader + segRuns, true},
      {"1024-character keyword rejects", longWord + "k x\n" + segHeader + segRuns, false},
      // The value is cut after 1022 characters; the rest is read as a new line.
      {"long value continues as a header line",
       "note " + std::string(1021, 'x') + "width 3\nheight 2\ndata\n" + segRuns, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteFile("case.seg", c.text);
    SEGMENTATION grid;
    EXPECT_EQ(FILES::Load(path.c_str(), grid), c.loads ? 1 : -1);
    if (c.loads) {
      EXPECT_EQ(grid.Indexes(), (std::vector<INDEX>{0, 0, 0, 1, 2, 2}));
    }
  }
}

}  // namespace

namespace {

// The header reader reads the runs once without storing them: a few bytes
// that declare a wide grid but cannot cover it are refused before a grid
// (2 GB for 536870911 pixels) is made for them.
TEST_F(SegmentIndexFileTest, TextRunsAreCheckedAgainstTheSizesBeforeAGridIsMade) {
  // The header's verdict is kept apart from the result of Load because one file passes the first
  // and fails the second. In "row-below-grid.seg" the lengths add up to 3 + 3 = 6, so only the
  // check of the row number can refuse it. In "overlap.seg" they are 3 + 2 + 1 = 6 and in range,
  // but column 1 of row 1 is covered twice and column 2 never.
  const struct {
    const char* name;
    std::string content;
    bool headerAccepted;
  } cases[] = {
      {"wide-one-run.seg", "format ascii cr\nwidth 536870911\nheight 1\ndata\n0 0 0 9\n", false},
      {"wide-two-rows.seg", "format ascii cr\nwidth 268435455\nheight 2\ndata\n0 0 0 5\n0 1 0 5\n", false},
      {"run-leaves-grid.seg", segHeader + "0 0 0 3\n1 1 0 2\n", false},
      {"row-below-grid.seg", segHeader + "0 0 0 2\n1 2 0 2\n", false},
      {"runs-too-few.seg", segHeader + "0 0 0 2\n1 1 0 1\n", false},  // 3 + 2 of 6 pixels
      {"runs-too-many.seg", segHeader + segRuns + "3 0 1 1\n", false},   // 7 of 6
      {"whole.seg", segHeader + segRuns, true},
      // Lengths that add up, yet one pixel twice and one never: found when
      // the runs are stored.
      {"overlap.seg", segHeader + "0 0 0 2\n1 1 0 1\n2 1 1 1\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.content);
    std::int32_t width = 0, height = 0;
    std::FILE* file = FILES::ReadSEGFileHeader(path.c_str(), width, height);
    EXPECT_EQ(file != nullptr, c.headerAccepted);
    if (file != nullptr) std::fclose(file);
    SEGMENTATION grid;
    // The name is wrapped in a string so that its characters are compared, not two pointers.
    EXPECT_EQ(FILES::Load(path.c_str(), grid), std::string(c.name) == "whole.seg" ? 1 : -1);
  }
}

TEST_F(SegmentIndexFileTest, DevicesFifosAndFoldersAreRefusedWithoutBeingRead) {
  std::vector<std::string> paths;
  if (std::filesystem::exists("/dev/zero")) {
    // The link carries the extension, so the name looks right; what it leads to is an endless
    // device, which a reader checking the link itself would miss.
    ASSERT_EQ(symlink("/dev/zero", Path("zero.bsi").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("zero.seg").c_str()), 0);
    paths.push_back(Path("zero.bsi"));
    paths.push_back(Path("zero.seg"));
  }
  // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
  // here, so a reader that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(Path("fifo.bsi").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Path("fifo.seg").c_str(), 0600), 0);
  // On Linux a folder can be opened for reading with fopen and fails only once it is read, so a
  // successful open proves nothing.
  ASSERT_TRUE(std::filesystem::create_directory(Path("folder.bsi")));
  paths.push_back(Path("fifo.bsi"));
  paths.push_back(Path("fifo.seg"));
  paths.push_back(Path("folder.bsi"));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::int32_t width = 0, height = 0;
    const int format = FILES::WhichSegmentationIndexFile(path.c_str());
    EXPECT_EQ(FILES::ReadFileHeader(format, path.c_str(), width, height), nullptr);
    SEGMENTATION grid;
    EXPECT_EQ(FILES::Load(path.c_str(), grid), -1);
  }
}

}  // namespace
