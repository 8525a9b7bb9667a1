#ifndef QUARROW_MST_MST_LEVELARRAYS_H
#define QUARROW_MST_MST_LEVELARRAYS_H

#include <cstdint>
#include <vector>

#include "MST/MST_BuildContext.h"
#include "MST/MST_RegionData.h"

/// Every level of a pyramid build kept in memory instead of in files, for
/// programs that use the levels directly (the Python module).
///
/// Invariants, for a base image of width by height pixels and levels
/// 0 .. LevelCount() - 1 (level 0 the base, one region per pixel):
/// - FaceNumbers(L) and Labels(L) hold one entry per pixel, row-major;
/// - FaceNumbers(L) are the face numbers of the level's map, as the level's
///   segment-index file holds them; at level 0 pixel p has face p + 1, or 0
///   for pixel 0 (face 1 is the background);
/// - Labels(L) number the same regions 0 .. RegionCount(L) - 1 in the order
///   in which row-major order first meets them, so pixel 0 has label 0;
/// - Image(L) is the level image, every pixel in its region's mean colour,
///   with the base image's bytes per pixel; Image(0) is the base image.
class CLevelArrays {
 public:
  /// For a base image of width by height pixels with 1 or 3 bytes per pixel;
  /// `basePixels` (width * height * bytesPerPixel bytes) become level 0.
  CLevelArrays(long width, long height, long bytesPerPixel, const unsigned char* basePixels);
  CLevelArrays(const CLevelArrays&) = delete;
  CLevelArrays& operator=(const CLevelArrays&) = delete;

  /// The level sink that copies every new level into this object, which
  /// must outlive the build. It writes nothing and reports nothing.
  CLevelSink Sink();

  long Width() const { return mWidth; }
  long Height() const { return mHeight; }
  long BytesPerPixel() const { return mBytesPerPixel; }
  long LevelCount() const { return static_cast<long>(mFaceNumbers.size()); }

  const std::vector<std::int32_t>& FaceNumbers(long level) const { return mFaceNumbers[level]; }
  const std::vector<std::int32_t>& Labels(long level) const { return mLabels[level]; }
  std::int32_t RegionCount(long level) const { return mRegionCounts[level]; }
  const std::vector<unsigned char>& Image(long level) const { return mImages[level]; }

 private:
  /// Copies the pyramid's top level.
  void Record(const PYRAMID& pyramid);
  /// Appends a level from its face numbers and its level image.
  void Append(std::vector<std::int32_t> faceNumbers, std::vector<unsigned char> image);

  long mWidth;
  long mHeight;
  long mBytesPerPixel;
  std::vector<std::vector<std::int32_t>> mFaceNumbers;
  std::vector<std::vector<std::int32_t>> mLabels;
  std::vector<std::int32_t> mRegionCounts;
  std::vector<std::vector<unsigned char>> mImages;
  /// Scratch: the label given to each face number of the level being copied.
  std::vector<std::int32_t> mLabelOfFace;
};

#endif
