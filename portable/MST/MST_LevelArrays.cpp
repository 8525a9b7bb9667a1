/*
 * Stores the levels of a build in three blocks that grow by realloc: face numbers, labels and
 * images. Level 0 comes from the constructor and later levels through the callback that Sink hands
 * out; both paths end in the private Append, which derives the labels and counts the regions. A
 * level takes the same number of bytes each time, so it is found by multiplying. Adding a level
 * may move a block and leave earlier pointers into it stale.
 */
#include "MST/MST_LevelArrays.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "MST/MST_LevelOutput.h"
#include "common/Assert.h"
#include "image/TImage.h"

CLevelArrays::CLevelArrays(long width, long height, long bytesPerPixel, const unsigned char* basePixels)
    : mWidth(width), mHeight(height), mBytesPerPixel(bytesPerPixel) {
  Q_ASSERT(width > 0 && height > 0 && (bytesPerPixel == 1 || bytesPerPixel == 3));
  const long pixels = width * height;
  mFaces.resize(pixels);
  for (long p = 0; p < pixels; ++p) mFaces[p] = static_cast<std::int32_t>(p == 0 ? 0 : p + 1);
  Append(mFaces, basePixels);
}

CLevelSink CLevelArrays::Sink() {
  CLevelSink sink;
  // The copy is finished when the callback returns, so mOnBuilt is left unset.
  sink.mOnLevel = [this](const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
    Record(pyramid);
    lines.Complete(ticket, {});
  };
  return sink;
}

const std::int32_t* CLevelArrays::FaceNumbers(long level) const {
  Q_ASSERT(level >= 0 && level < LevelCount());
  // The offset is in bytes: level 2 of a 4 by 3 image starts at 2 * 4 * 3 * 4 = 96.
  return reinterpret_cast<const std::int32_t*>(mFaceNumbers.At(level * mWidth * mHeight * sizeof(std::int32_t)));
}

const std::int32_t* CLevelArrays::Labels(long level) const {
  Q_ASSERT(level >= 0 && level < LevelCount());
  return reinterpret_cast<const std::int32_t*>(mLabels.At(level * mWidth * mHeight * sizeof(std::int32_t)));
}

const unsigned char* CLevelArrays::Image(long level) const {
  Q_ASSERT(level >= 0 && level < LevelCount());
  return mImages.At(level * mWidth * mHeight * mBytesPerPixel);
}

// The top level's face number and mean colour at every pixel.
void CLevelArrays::Record(const PYRAMID& pyramid) {
  const long top = pyramid.LevelCount() - 1;
  const std::vector<INDEX>& baseToTop = pyramid.BaseToLevelFaceChange(top);
  const long pixels = mWidth * mHeight;
  Q_ASSERT_MSG(static_cast<long>(baseToTop.size()) == pixels + 1, "one base face per pixel and the background");
  mFaces.resize(pixels);
  // Entry 1 belongs to the background and is skipped: pixel 0 reads entry 0, pixel 1 reads entry
  // 2.
  for (long p = 0; p < pixels; ++p) mFaces[p] = baseToTop[p == 0 ? 0 : p + 1];

  image::TImage<unsigned char> picture;
  SavePyramidLevel_toImage(pyramid, top, mHeight + 1, mWidth + 1, mBytesPerPixel, picture);
  Append(mFaces, picture.Data());
}

// Labels are handed out in row-major order of first appearance.
void CLevelArrays::Append(const std::vector<std::int32_t>& faceNumbers, const unsigned char* image) {
  std::int32_t largest = 0;
  for (std::int32_t face : faceNumbers) {
    Q_ASSERT(face >= 0);
    if (face > largest) largest = face;
  }
  // Face numbers 5 5 2 7 2 need a table of 8 entries and give labels 0 0 1 2 1 and a count of 3.
  mLabelOfFace.assign(static_cast<std::size_t>(largest) + 1, -1);
  mLevelLabels.resize(faceNumbers.size());
  std::int32_t count = 0;
  for (std::size_t p = 0; p < faceNumbers.size(); ++p) {
    std::int32_t& label = mLabelOfFace[faceNumbers[p]];
    if (label < 0) label = count++;
    mLevelLabels[p] = label;
  }
  mFaceNumbers.Append(faceNumbers.data(), faceNumbers.size() * sizeof(std::int32_t));
  mLabels.Append(mLevelLabels.data(), mLevelLabels.size() * sizeof(std::int32_t));
  mImages.Append(image, faceNumbers.size() * mBytesPerPixel);
  mRegionCounts.push_back(count);
}

// Room for half as much again, so that a block is moved a few times only.
void CLevelArrays::CGrowingBlock::Append(const void* data, std::size_t bytes) {
  if (mSize + bytes > mCapacity) {
    // Appends of 100 bytes each give capacities of 100, 200, 300, 450 and 675.
    const std::size_t capacity = std::max(mSize + bytes, mCapacity + mCapacity / 2);
    void* grown = std::realloc(mData.get(), capacity);
    if (grown == nullptr) throw std::bad_alloc();
    // realloc has already disposed of the old block, so the pointer is let go without a second
    // free.
    mData.release();
    mData.reset(grown);
    mCapacity = capacity;
  }
  std::memcpy(static_cast<unsigned char*>(mData.get()) + mSize, data, bytes);
  mSize += bytes;
}

CLevelArrays::BLOCK CLevelArrays::CGrowingBlock::Take() {
  // Size 0 is kept away from realloc, which may free the block then. If the cut fails, the larger
  // block is still valid and is handed over.
  if (mSize < mCapacity && mSize > 0) {
    void* cut = std::realloc(mData.get(), mSize);
    if (cut != nullptr) {
      mData.release();
      mData.reset(cut);
    }
  }
  mSize = mCapacity = 0;
  return std::move(mData);
}
