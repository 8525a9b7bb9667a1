#include "MST/MST_LevelFiles.h"

#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <new>
#include <system_error>

#include "MST/MST_EdgeSelection.h"
#include "MST/MST_LevelOutput.h"
#include "MST/MST_OutputPattern.h"
#include "common/Assert.h"
#include "common/Parallel.h"
#include "image/image.h"
#include "segmentation/CImageSegmentationIndexFile.h"

// Without ranges each level is chosen, unless the top was asked for, in which case none is chosen
// by number. Both ends of a range count: 2 to 4 chooses 2, 3 and 4.
bool CLevelChoice::ChoosesByNumber(std::int32_t level) const {
  if (mRanges.empty()) return !mTop;
  for (const auto& range : mRanges) {
    if (level >= range.first && level <= range.second) return true;
  }
  return false;
}

namespace {

CLevelChoice SegmentIndexFilesOnly() {
  CLevelChoice choice;
  choice.mImages = false;
  return choice;
}

/// Pixels per part of the loops over the image.
const std::int64_t kPixelGrain = 1 << 13;

/// The size of a file just written; 0 when it cannot be found.
std::uint64_t FileBytes(const char* name) {
  struct stat status;
  return ::stat(name, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

// One thread means no writer thread, so files are written inside the build's callbacks. The
// context points at mLines and its sink at mFiles, so it is usable only while this object exists.
CRunOfItsOwn::CRunOfItsOwn(const char* outputPattern, long width, long height, DECIMATION_STRATEGY strategy,
                           const char* stepCommands, RANDOM_SOURCE random)
    : mLines(&std::cout, &std::cout), mFiles(outputPattern, width, height, 1, SegmentIndexFilesOnly(), 1) {
  mContext.mK = k;
  mContext.mStrategy = strategy;
  mContext.mStepCommands = stepCommands;
  mContext.mRandom = random;
  mContext.mLines = &mLines;
  mContext.mSink = mFiles.Sink();
}

CLevelFiles::CLevelFiles(const std::string& outputPattern, long width, long height, long bytesPerPixel,
                         const CLevelChoice& choice, int threads)
    : mPattern(outputPattern),
      mWidth(width),
      mHeight(height),
      mBytesPerPixel(bytesPerPixel),
      mChoice(choice),
      mThreads(threads) {
  // Level 0: every pixel is its own face (pixel 0 is face 0, face 1 the background).
  const INDEX pixels = static_cast<INDEX>(width * height);
  mLabels.resize(pixels);
  for (INDEX p = 0; p < pixels; ++p) mLabels[p] = p == 0 ? 0 : p + 1;
  if (mChoice.mImages && width > 0 && height > 0) mImage.Reset(width, height, bytesPerPixel, 0);
  // Without a thread of its own (none could be started), levels are written at once.
  try {
    // Started last, because the loop may use the labels and the image as soon as a level arrives.
    if (mThreads > 1) mWriter = std::thread([this] { WriterLoop(); });
  } catch (const std::system_error&) {
  }
}

CLevelFiles::~CLevelFiles() { Abandon(); }

// Levels still waiting are handled, but mEnded stays as it was: if OnBuilt never ran, none of them
// counts as the top. The join comes after the lock is released, since the writer needs the mutex
// to finish. A second call finds nothing left to do.
void CLevelFiles::Abandon() {
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mBuilt = true;
    if (!mWriter.joinable()) Drain(lock);
  }
  mChanged.notify_all();
  if (mWriter.joinable()) mWriter.join();
}

CLevelSink CLevelFiles::Sink() {
  CLevelSink sink;
  sink.mOnLevel = [this](const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
    OnLevel(pyramid, lines, ticket);
  };
  sink.mOnBuilt = [this](const PYRAMID&, CBuildLines&) { EndLevels(); };
  // A level's scale is the largest of the steps' up to its own; only the
  // hierarchy keeps it.
  if (mHierarchy) {
    sink.mOnStep = [this](double scale) {
      if (mStepsSeen++ == 0 || scale > mScale) mScale = scale;
    };
  }
  return sink;
}

// What the writer needs of the new top level is copied now: the pyramid
// goes on changing while the files are written.
void CLevelFiles::OnLevel(const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
  CLevel level;
  const long top = pyramid.LevelCount() - 1;
  level.mNumber = static_cast<std::int32_t>(top);
  // The first level this writer sees may sit on levels made before it
  // existed: its change then starts at the base, where the labels start.
  if (mLevelsSeen++ == 0 && top > 1) {
    pyramid.GetBaseToLevelFaceChange(top, level.mFaceChange);
  } else {
    pyramid.GetLevelToLevelIndexChange(MAP::face, top - 1, top, level.mFaceChange);
  }
  const MAP& map = pyramid.GetTopMap();
  level.mColours.resize(map.FaceCount());
  for (INDEX f = 0; f < map.FaceCount(); ++f) level.mColours[f] = map.GetFaceData(f).mColor;
  if (mHierarchy) {
    level.mScale = mScale;
    level.mBackground = map.GetBackgroundFace();
    level.mAltitudes.resize(map.FaceCount());
    for (INDEX f = 0; f < map.FaceCount(); ++f) level.mAltitudes[f] = map.GetFaceData(f).mInternalContrast;
  }
  level.mLines = &lines;
  level.mTicket = ticket;
  Enqueue(std::move(level));
}

// A level from elsewhere than a build goes the same way as a built one.
void CLevelFiles::HandOver(std::int32_t number, std::vector<INDEX> faceChange, std::vector<INDEX> colours,
                           CBuildLines& lines, CBuildLines::TICKET ticket) {
  Q_ASSERT_MSG(mHierarchy == nullptr, "a level handed over is not encoded");
  ++mLevelsSeen;
  CLevel level;
  level.mNumber = number;
  level.mFaceChange = std::move(faceChange);
  level.mColours = std::move(colours);
  level.mLines = &lines;
  level.mTicket = ticket;
  Enqueue(std::move(level));
}

void CLevelFiles::Enqueue(CLevel level) {
  std::unique_lock<std::mutex> lock(mMutex);
  // At most two levels wait or are being written.
  mChanged.wait(lock, [this] { return mFailed || mQueue.size() + (mBusy ? 1 : 0) < 2; });
  if (mFailed) throw std::bad_alloc();
  mQueue.push_back(std::move(level));
  if (mWriter.joinable()) {
    mChanged.notify_all();
  } else {
    Drain(lock);
    if (mFailed) throw std::bad_alloc();
  }
}

// Every level still waiting is handled; the last one is the top.
void CLevelFiles::EndLevels() {
  std::unique_lock<std::mutex> lock(mMutex);
  mBuilt = true;
  mEnded = true;
  if (mWriter.joinable()) {
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mQueue.empty() && !mBusy; });
  } else {
    Drain(lock);
  }
  if (mFailed) throw std::bad_alloc();
}

// Call with mMutex held. A level that would be chosen only as the top is held back until a later
// level arrives, which shows it is not the top, or until the build is over.
bool CLevelFiles::FrontReady() const {
  if (mQueue.empty() || mFailed) return false;
  const bool dependsOnTop = mChoice.AlsoChoosesTop() && !mChoice.ChoosesByNumber(mQueue.front().mNumber);
  return !dependsOnTop || mBuilt || mQueue.size() > 1;
}

void CLevelFiles::Drain(std::unique_lock<std::mutex>& lock) {
  while (FrontReady()) {
    CLevel level = std::move(mQueue.front());
    mQueue.pop_front();
    // Both are read under the lock. A level popped before the end gets false even if it proves to
    // be the top, which does no harm: FrontReady lets it go early only when its choice does not
    // depend on that.
    const bool isTop = mQueue.empty() && mEnded;
    mBusy = true;
    lock.unlock();
    bool handled = true;
    try {
      Handle(level, isTop);
    } catch (const std::bad_alloc&) {
      handled = false;
    }
    lock.lock();
    mBusy = false;
    if (!handled) {
      // The pixels' regions may be part way to this level: nothing more is written.
      mFailed = true;
      // The empty queue also ends the wait in OnBuilt and lets WriterLoop return once mBuilt is
      // set.
      mQueue.clear();
    }
    mChanged.notify_all();
  }
}

void CLevelFiles::WriterLoop() {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mChanged.wait(lock, [this] { return FrontReady() || (mBuilt && mQueue.empty()); });
    // The wait ends with an empty queue only when the build is over.
    if (mQueue.empty()) return;
    Drain(lock);
  }
}

void CLevelFiles::Handle(CLevel& level, bool isTop) {
  // Without level files, the hierarchy needs the pixels' regions at level 1 only.
  const bool levelFiles = mChoice.mImages || mChoice.mSegmentIndexFiles;
  if (levelFiles || level.mNumber == 1) {
    const std::vector<INDEX>& change = level.mFaceChange;
    INDEX* labels = mLabels.data();
    quarrow::ParallelFor(static_cast<std::int64_t>(mLabels.size()), kPixelGrain, [&](std::int64_t b, std::int64_t e) {
      for (std::int64_t p = b; p < e; ++p) labels[p] = change[labels[p]];
    });
  }
  const bool chosen = mChoice.ChoosesByNumber(level.mNumber) || (mChoice.AlsoChoosesTop() && isTop);
  std::vector<std::string> reports;
  std::uint64_t bytes = 0;
  if (chosen && mChoice.mSegmentIndexFiles) reports = WriteSegmentIndexFile(level.mNumber, bytes);
  level.mLines->Complete(level.mTicket, reports);
  if (chosen && mChoice.mImages) WriteImage(level.mNumber, level.mColours, bytes);
  if (mHierarchy) EncodeHierarchyLevel(level, bytes);
  // Without level files, the pixels' regions are not needed above level 1.
  if (!levelFiles) std::vector<INDEX>().swap(mLabels);
  if (mOnWritten) mOnWritten(level.mNumber, bytes);
}

// Level 1's elements below are the pixels, whose regions the labels now
// hold; every other level's are the faces of the level below.
void CLevelFiles::EncodeHierarchyLevel(CLevel& level, std::uint64_t& bytes) {
  Q_ASSERT_MSG(level.mNumber == mHierarchy->LevelCount() + 1, "the hierarchy gets every level from level 1");
  hierarchy::CLevel encoded;
  encoded.mFaceCount = static_cast<INDEX>(level.mColours.size());
  encoded.mBackground = level.mBackground;
  encoded.mColour = std::move(level.mColours);
  encoded.mAltitude = std::move(level.mAltitudes);
  encoded.mScale = level.mScale;
  bytes += mHierarchy->AddLevel(level.mNumber == 1 ? mLabels : level.mFaceChange, std::move(encoded));
}

std::vector<std::string> CLevelFiles::WriteSegmentIndexFile(std::int32_t number, std::uint64_t& bytes) {
  std::vector<std::string> reports;
  char name[kFileNameBufferSize];
  const bool named = FormatSegmentIndexFileName(mPattern.c_str(), number, name);
  Q_ASSERT_MSG(named, "formatted segment-index name fits its buffer");
  // A file that fails to save returns early and is not added to the list file.
  if (!segmentation::CImageSegmentationIndexFile::Save(name, static_cast<std::int32_t>(mWidth),
                                                       static_cast<std::int32_t>(mHeight), mLabels.data(),
                                                       segmentation::CImageSegmentationIndexFile::bsi_format)) {
    reports.push_back(std::string("Could not write segment index file ") + name + "!");
    mSegmentIndexFilesWritten = false;
    return reports;
  }
  if (mOnWritten) bytes += FileBytes(name);
  if (!AddSegmentIndexFile_toIndexFilesList(name, mPattern.c_str())) {
    char listName[kFileNameBufferSize];
    FormatListFileName(mPattern.c_str(), listName);
    reports.push_back(std::string("Could not add ") + WithoutDirectory(name) + " to the list file " + listName + "!");
    mSegmentIndexFilesWritten = false;
  }
  return reports;
}

void CLevelFiles::WriteImage(std::int32_t number, const std::vector<INDEX>& colours, std::uint64_t& bytes) {
  unsigned char* const image = mImage.Data();
  const INDEX* const allLabels = mLabels.data();
  const INDEX* const colourOf = colours.data();
  const bool rgb = mBytesPerPixel == 3;
  // The pointers are copied into each part: stores through a byte pointer
  // could otherwise change them, and every pixel would reload them.
  quarrow::ParallelFor(static_cast<std::int64_t>(mLabels.size()), kPixelGrain, [=](std::int64_t b, std::int64_t e) {
    const INDEX* labels = allLabels;
    const INDEX* colour = colourOf;
    unsigned char* out = image;
    if (rgb) {
      std::int64_t p = b;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // A packed colour holds its bytes in image order from its low end, so
      // on a little-endian machine it is stored as one word of four bytes:
      // the fourth is the next pixel's first, written again by the next
      // step. The part's last pixel takes three, so that no part writes
      // another's.
      for (; p + 1 < e; ++p) {
        const std::uint32_t c = static_cast<std::uint32_t>(colour[labels[p]]);
        std::memcpy(out + 3 * p, &c, 4);
      }
#endif
      for (; p < e; ++p) {
        const INDEX c = colour[labels[p]];
        out[3 * p] = static_cast<unsigned char>(c);
        out[3 * p + 1] = static_cast<unsigned char>(c >> 8);
        out[3 * p + 2] = static_cast<unsigned char>(c >> 16);
      }
    } else {
      for (std::int64_t p = b; p < e; ++p) out[p] = static_cast<unsigned char>(colour[labels[p]]);
    }
  });
  char name[kFileNameBufferSize];
  if (!FormatLevelFileName(mPattern.c_str(), number, name)) {
    mImageReports.push_back("Could not write level image " + std::to_string(number) + " of pattern " + mPattern +
                            "!");
  } else if (!image::SaveImage(name, mImage)) {
    mImageReports.push_back(std::string("Could not write level image ") + name + "!");
  } else if (mOnWritten) {
    bytes += FileBytes(name);
  }
}
