// A text segment-index file of a few bytes may claim a grid of hundreds of
// millions of pixels. The reader must not size (and fill) a grid for what
// the file cannot cover: every row needs at least one data line of at least
// 8 bytes ("s r a b" and a line end), so a file without the data lines for
// its rows is refused before the grid is made.

#include "segmentation/CImageSegmentationIndexFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

/// Lowers the process's recorded peak resident memory to what it holds now,
/// so that the peak read afterwards is that of what follows.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

/// The process's peak resident memory since the last reset, from /proc; 0 if
/// unknown.
long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

TEST(SegmentIndexLimitsTest, SegFileClaimingRowsItHasNoLinesForIsRefusedWithoutAGrid) {
  const std::string path = testing::TempDir() + "quarrow-claims-" + std::to_string(::getpid()) + ".seg";
  // 8000 by 8000 would be a grid of 256 MB; the file is 44 bytes.
  {
    std::ofstream out(path, std::ios::binary);
    out << "format ascii cr\nwidth 8000\nheight 8000\ndata\n0 0 0 7999\n";
  }
  if (!ResetPeakRss()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
  const long before = PeakRssKb();
  segmentation::SEGMENTATION grid;
  EXPECT_EQ(segmentation::CImageSegmentationIndexFile::Load(path.c_str(), grid), -1);
  const long grown = PeakRssKb() - before;
  EXPECT_LT(grown, 64 * 1024) << "the reader made a grid of " << grown / 1024
                              << " MB for a file that cannot cover it";
  std::remove(path.c_str());
}

}  // namespace
