#ifndef QUARROW_MST_MST_LEVELARRAYS_H
#define QUARROW_MST_MST_LEVELARRAYS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
///
/// Each of the three is one block of all levels, level 0 first, that a
/// caller can take over whole (the Python module hands them to numpy as
/// they are), so the levels are never held twice.
class CLevelArrays {
 public:
  /// A block from malloc, released with free.
  struct CFree {
    void operator()(void* block) const { std::free(block); }
  };
  typedef std::unique_ptr<void, CFree> BLOCK;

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
  long LevelCount() const { return static_cast<long>(mRegionCounts.size()); }

  const std::int32_t* FaceNumbers(long level) const;
  const std::int32_t* Labels(long level) const;
  std::int32_t RegionCount(long level) const { return mRegionCounts[level]; }
  const unsigned char* Image(long level) const;

  /// The blocks of every level's face numbers, labels and image, taken over
  /// by the caller; afterwards only the region counts are left.
  BLOCK TakeFaceNumbers() { return mFaceNumbers.Take(); }
  BLOCK TakeLabels() { return mLabels.Take(); }
  BLOCK TakeImages() { return mImages.Take(); }

 private:
  /// A block that grows level by level. realloc moves a large block by
  /// remapping its pages rather than copying them, and the room for growth
  /// is not touched until it is written, so growing costs little memory.
  class CGrowingBlock {
   public:
    /// Appends `bytes` bytes; std::bad_alloc when there is no memory.
    void Append(const void* data, std::size_t bytes);
    const unsigned char* At(std::size_t offset) const { return static_cast<const unsigned char*>(mData.get()) + offset; }
    /// The block cut to its size, and this one empty.
    BLOCK Take();

   private:
    BLOCK mData;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
  };

  /// Copies the pyramid's top level.
  void Record(const PYRAMID& pyramid);
  /// Appends a level from its face numbers and its level image.
  void Append(const std::vector<std::int32_t>& faceNumbers, const unsigned char* image);

  long mWidth;
  long mHeight;
  long mBytesPerPixel;
  CGrowingBlock mFaceNumbers;
  CGrowingBlock mLabels;
  CGrowingBlock mImages;
  std::vector<std::int32_t> mRegionCounts;
  /// Scratch: the face numbers, labels and label of each face number of the
  /// level being copied.
  std::vector<std::int32_t> mFaces;
  std::vector<std::int32_t> mLevelLabels;
  std::vector<std::int32_t> mLabelOfFace;
};

#endif
