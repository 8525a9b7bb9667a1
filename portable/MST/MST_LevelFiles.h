#ifndef QUARROW_MST_MST_LEVELFILES_H
#define QUARROW_MST_MST_LEVELFILES_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MST/MST_BuildContext.h"
#include "MST/MST_BuildLines.h"
#include "MST/MST_RegionData.h"
#include "hierarchy/HierarchyOutput.h"
#include "image/TImage.h"

/// Which of its files a run writes: the kinds (level images, segment-index
/// files with their list lines, the hierarchy file) and the levels whose
/// level files are written (all by default; otherwise those in the ranges,
/// and the top level when `mTop`). The hierarchy file holds every level
/// whatever the levels chosen.
struct CLevelChoice {
  bool mImages = true;
  bool mSegmentIndexFiles = true;
  bool mHierarchyFile = false;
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
/// `CLevelChoice` says. A list line is added only for a segment-index file
/// that was written whole. What cannot be written is reported: the
/// segment-index file and its list line on the lines after the level's
/// progress line, the level images after the build (`ImageReports`).
///
/// The writer keeps the region of every pixel at the last level it handled
/// and takes from each new level only what changes: the new index of every
/// face of the level below, and the colour of every new face. So the
/// pyramid need not keep the levels, and the files of a level can be
/// written while the next levels are made: with more than one thread, on a
/// thread of its own, with at most two levels waiting or being written;
/// with one thread, at once. The files are the same either way.
///
/// Given a hierarchy output, the writer also encodes every level into it
/// (its face change, face count, background, scale, and its faces' colours
/// and altitudes). When no level file is chosen, the pixels' regions are kept
/// up to level 1 only, which is all the hierarchy needs of them.
///
/// Levels may also come from elsewhere than a build (HandOver, EndLevels),
/// such as a hierarchy file whose level files are wanted: they are written
/// by the same code, so the files are the same.
///
/// Should memory run out while a level is handled, that level's files are
/// left as its writers leave them on failure (none in part), no later
/// level is written, and the sink throws std::bad_alloc to the build at
/// its next call.
class CLevelFiles {
 public:
  /// For an output pattern that passed CheckOutputPattern and a base image
  /// of width by height pixels with 1 (grey) or 3 (colour) bytes per pixel;
  /// `threads` as quarrow::ThreadCount().
  CLevelFiles(const std::string& outputPattern, long width, long height, long bytesPerPixel,
              const CLevelChoice& choice, int threads);
  /// Waits for the files still being written (Abandon).
  ~CLevelFiles();
  CLevelFiles(const CLevelFiles&) = delete;
  CLevelFiles& operator=(const CLevelFiles&) = delete;

  /// The level sink that writes through this object, which must outlive the
  /// build. It takes the steps' scales when a hierarchy output was given
  /// before (WriteHierarchyTo).
  CLevelSink Sink();

  /// Every level is also encoded into `output`, which must have begun with
  /// the base image's size and outlive this object. Set before the first
  /// level, which must be level 1.
  void WriteHierarchyTo(hierarchy::CHierarchyOutput& output) { mHierarchy = &output; }

  /// Hands over level `number` (levels in order from 1, as a build would):
  /// the level's face of every face of the level below (of every base
  /// face for level 1: pixel p is base face p + 1, pixel 0 face 0, face 1
  /// the background) and the packed colour of each of its faces. Its
  /// files are written as the sink writes a built level's, and its line in
  /// `lines` is completed with their reports.
  void HandOver(std::int32_t number, std::vector<INDEX> faceChange, std::vector<INDEX> colours, CBuildLines& lines,
                CBuildLines::TICKET ticket);
  /// After the last level handed over: the files that waited for the top
  /// level to be known are written, and every level's files are waited
  /// for. Throws std::bad_alloc when memory ran out on the way.
  void EndLevels();

  /// Called once for every level, in level order, after its chosen files
  /// were written (or were found not to be wanted), on the thread that wrote
  /// them, with the bytes of the files written whole. Set before the build.
  typedef std::function<void(std::int32_t level, std::uint64_t bytes)> LEVEL_WRITTEN;
  void OnLevelWritten(LEVEL_WRITTEN observer) { mOnWritten = std::move(observer); }

  /// For a build that stopped before its end: writes the files of the
  /// levels handed over that are chosen by number (which level would have
  /// been the top is not known) and waits for them.
  void Abandon();

  /// After the build: the lines of the level images that could not be
  /// written, in level order.
  const std::vector<std::string>& ImageReports() const { return mImageReports; }
  /// After the build: whether every segment-index file and list line chosen was written.
  bool SegmentIndexFilesWritten() const { return mSegmentIndexFilesWritten; }
  /// After the build: whether every level image chosen was written.
  bool ImagesWritten() const { return mImageReports.empty(); }

 private:
  /// What the writer takes from one level.
  struct CLevel {
    std::int32_t mNumber = 0;
    std::vector<INDEX> mFaceChange;  // the level's index of every face of the level below
    std::vector<INDEX> mColours;     // the packed colour of every face of the level
    INDEX mBackground = -1;          // the level's background face, for the hierarchy
    std::vector<double> mAltitudes;  // every face's altitude, for the hierarchy
    double mScale = 0.0;             // the level's scale, for the hierarchy
    CBuildLines* mLines = nullptr;
    CBuildLines::TICKET mTicket = 0;
  };

  void OnLevel(const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket);
  /// Queues a level, waiting while two levels wait or are being written.
  void Enqueue(CLevel level);
  /// Handles the queued levels whose files can be decided; all of them once
  /// the build is over. Runs on the writer thread, or here with one thread.
  void Drain(std::unique_lock<std::mutex>& lock);
  /// Whether the front level can be handled: its files do not depend on
  /// whether it is the top, or the next level (or the build's end) says so.
  bool FrontReady() const;
  void WriterLoop();
  /// Brings the pixels' regions up to `level` and writes its chosen files.
  void Handle(CLevel& level, bool isTop);
  /// Writes the segment-index file and the list line of the labels; returns
  /// the report lines, and adds the file's bytes when it was written.
  std::vector<std::string> WriteSegmentIndexFile(std::int32_t number, std::uint64_t& bytes);
  /// Paints and writes the level image; adds its bytes when it was written.
  void WriteImage(std::int32_t number, const std::vector<INDEX>& colours, std::uint64_t& bytes);
  /// Encodes the level into the hierarchy output; adds its bytes.
  void EncodeHierarchyLevel(CLevel& level, std::uint64_t& bytes);

  image::TImage<unsigned char> mImage;  // painted anew for every level image

  std::string mPattern;
  long mWidth;
  long mHeight;
  long mBytesPerPixel;
  CLevelChoice mChoice;
  int mThreads;
  LEVEL_WRITTEN mOnWritten;
  hierarchy::CHierarchyOutput* mHierarchy = nullptr;

  std::vector<INDEX> mLabels;  // the region of every pixel, row by row, at the last level handled
  long mLevelsSeen = 0;        // levels taken by OnLevel (on the build's thread)
  long mStepsSeen = 0;         // contraction steps told by the sink (on the build's thread)
  double mScale = 0.0;         // the largest scale of those steps

  std::mutex mMutex;
  std::condition_variable mChanged;
  std::deque<CLevel> mQueue;  // levels not handled yet, oldest first
  bool mBuilt = false;        // no more levels come: the build made its last one, or stopped
  bool mEnded = false;        // the build made its last level: the last one queued is the top
  bool mBusy = false;         // a level is being handled
  bool mFailed = false;       // memory ran out while a level was handled
  std::thread mWriter;

  // Results, read after the build.
  std::vector<std::string> mImageReports;
  bool mSegmentIndexFilesWritten = true;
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
