#include "MST/MST_LevelFiles.h"

#include <iostream>

#include "MST/MST_EdgeSelection.h"
#include "MST/MST_LevelOutput.h"
#include "MST/MST_OutputPattern.h"
#include "common/Assert.h"
#include "image/image.h"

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

}  // namespace

CRunOfItsOwn::CRunOfItsOwn(const char* outputPattern, long width, long height, DECIMATION_STRATEGY strategy,
                           const char* stepCommands, RANDOM_SOURCE random)
    : mLines(&std::cout, &std::cout), mFiles(outputPattern, width, height, 1, SegmentIndexFilesOnly()) {
  mContext.mK = k;
  mContext.mStrategy = strategy;
  mContext.mStepCommands = stepCommands;
  mContext.mRandom = random;
  mContext.mLines = &mLines;
  mContext.mSink = mFiles.Sink();
}

CLevelFiles::CLevelFiles(const std::string& outputPattern, long width, long height, long bytesPerPixel,
                         const CLevelChoice& choice)
    : mPattern(outputPattern), mWidth(width), mHeight(height), mBytesPerPixel(bytesPerPixel), mChoice(choice) {}

CLevelSink CLevelFiles::Sink() {
  CLevelSink sink;
  sink.mOnLevel = [this](const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
    OnLevel(pyramid, lines, ticket);
  };
  sink.mOnBuilt = [this](const PYRAMID& pyramid, CBuildLines& lines) { OnBuilt(pyramid, lines); };
  return sink;
}

// A level chosen by number is written at once; one that may be chosen as
// the top waits until the next level shows that it is not.
void CLevelFiles::OnLevel(const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
  if (mDeferredLevel >= 0) {
    lines.Complete(mDeferredTicket, {});
    mDeferredLevel = -1;
  }
  const long level = pyramid.LevelCount() - 1;
  if (mChoice.ChoosesByNumber(static_cast<std::int32_t>(level))) {
    lines.Complete(ticket, WriteTop(pyramid));
  } else if (mChoice.AlsoChoosesTop()) {
    mDeferredLevel = level;
    mDeferredTicket = ticket;
  } else {
    lines.Complete(ticket, {});
  }
}

void CLevelFiles::OnBuilt(const PYRAMID& pyramid, CBuildLines& lines) {
  if (mDeferredLevel < 0) return;
  Q_ASSERT_MSG(mDeferredLevel == pyramid.LevelCount() - 1, "the level that waited is the top");
  lines.Complete(mDeferredTicket, WriteTop(pyramid));
  mDeferredLevel = -1;
}

std::vector<std::string> CLevelFiles::WriteTop(const PYRAMID& pyramid) {
  std::vector<std::string> reports;
  const long level = pyramid.LevelCount() - 1;
  const std::int32_t number = static_cast<std::int32_t>(level);
  if (mChoice.mSegmentIndexFiles) {
    char name[kFileNameBufferSize];
    const bool named = FormatSegmentIndexFileName(mPattern.c_str(), number, name);
    Q_ASSERT_MSG(named, "formatted segment-index name fits its buffer");
    if (!SavePyramidTopLevel_toSegmentIndexFile(name, pyramid, mHeight + 1, mWidth + 1)) {
      reports.push_back(std::string("Could not write segment index file ") + name + "!");
      mSegmentIndexFilesWritten = false;
    } else if (!AddSegmentIndexFile_toIndexFilesList(name, mPattern.c_str())) {
      char listName[kFileNameBufferSize];
      FormatListFileName(mPattern.c_str(), listName);
      reports.push_back(std::string("Could not add ") + WithoutDirectory(name) + " to the list file " + listName +
                        "!");
      mSegmentIndexFilesWritten = false;
    }
  }
  if (mChoice.mImages) {
    char name[kFileNameBufferSize];
    image::TImage<unsigned char> levelImage;
    SavePyramidLevel_toImage(pyramid, level, mHeight + 1, mWidth + 1, mBytesPerPixel, levelImage);
    if (!FormatLevelFileName(mPattern.c_str(), number, name)) {
      mImageReports.push_back("Could not write level image " + std::to_string(level) + " of pattern " + mPattern +
                              "!");
    } else if (!image::SaveImage(name, levelImage)) {
      mImageReports.push_back(std::string("Could not write level image ") + name + "!");
    }
  }
  return reports;
}
