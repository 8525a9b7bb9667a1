#ifndef QUARROW_MST_MST_LEVELFILES_H
#define QUARROW_MST_MST_LEVELFILES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MST/MST_BuildContext.h"
#include "MST/MST_BuildLines.h"
#include "MST/MST_RegionData.h"

/// Which of its level files a run writes: the kinds (level images,
/// segment-index files with their list lines) and the levels (all by
/// default; otherwise those in the ranges, and the top level when `mTop`).
struct CLevelChoice {
  bool mImages = true;
  bool mSegmentIndexFiles = true;
  /// Inclusive ranges of level numbers; with no range and no `mTop`, every level.
  std::vector<std::pair<std::int32_t, std::int32_t>> mRanges;
  bool mTop = false;

  /// Whether level `level` is chosen by number alone.
  bool ChoosesByNumber(std::int32_t level) const;
  /// Whether a choice by number alone is not the whole choice: the top
  /// level is chosen too, and only the end of the build tells which it is.
  bool AlsoChoosesTop() const { return mTop; }
};

/// The files of a run's levels: for every new level, its segment-index file
/// (".bsi") and its line in the list file (".sil"), then its level image, as
/// `CLevelChoice` says. Files are written as the levels are made; a list line
/// is added only for a segment-index file that was written whole. What
/// cannot be written is reported: the segment-index file and its list line
/// on the lines after the level's progress line, the level images after the
/// build (`ImageReports`).
class CLevelFiles {
 public:
  /// For an output pattern that passed CheckOutputPattern and a base image
  /// of width by height pixels with 1 (grey) or 3 (colour) bytes per pixel.
  CLevelFiles(const std::string& outputPattern, long width, long height, long bytesPerPixel,
              const CLevelChoice& choice);
  CLevelFiles(const CLevelFiles&) = delete;
  CLevelFiles& operator=(const CLevelFiles&) = delete;

  /// The level sink that writes through this object, which must outlive the build.
  CLevelSink Sink();

  /// The lines of the level images that could not be written, in level order.
  const std::vector<std::string>& ImageReports() const { return mImageReports; }
  /// Whether every segment-index file and list line chosen was written.
  bool SegmentIndexFilesWritten() const { return mSegmentIndexFilesWritten; }
  /// Whether every level image chosen was written.
  bool ImagesWritten() const { return mImageReports.empty(); }

 private:
  void OnLevel(const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket);
  void OnBuilt(const PYRAMID& pyramid, CBuildLines& lines);
  /// Writes the chosen files of the pyramid's top level; returns the report
  /// lines of its segment-index file and list line.
  std::vector<std::string> WriteTop(const PYRAMID& pyramid);

  std::string mPattern;
  long mWidth;
  long mHeight;
  long mBytesPerPixel;
  CLevelChoice mChoice;
  std::vector<std::string> mImageReports;
  bool mSegmentIndexFilesWritten = true;
  /// The last level, when it is chosen only if it is the top, and the place
  /// of its progress line; -1 when there is none.
  long mDeferredLevel = -1;
  CBuildLines::TICKET mDeferredTicket = 0;
};

/// Everything a call that makes a run of its own needs (the contraction
/// loop's and the stepwise contraction's forms that take an output
/// pattern): the segment-index files and list lines of each new level
/// under the pattern (no level images), every line on standard output, the
/// contrast allowance read from k.
struct CRunOfItsOwn {
  CRunOfItsOwn(const char* outputPattern, long width, long height, DECIMATION_STRATEGY strategy,
               const char* stepCommands, RANDOM_SOURCE random);
  CRunOfItsOwn(const CRunOfItsOwn&) = delete;
  CRunOfItsOwn& operator=(const CRunOfItsOwn&) = delete;

  CBuildLines mLines;
  CLevelFiles mFiles;
  CBuildContext mContext;
};

#endif
