/*
 * Gives a run's levels one numbering from 1, whether they come from a list of segment-index files
 * or from one hierarchy file. The constructor picks the source by the path's name, and the other
 * methods branch on that choice. A list's files are opened only when a level, its size or the
 * nesting is asked for, while a hierarchy is held whole and its levels are derived from it.
 */
#include "_programs/RunLevels.h"

#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "common/Assert.h"
#include "hierarchy/HierarchyFile.h"
#include "hierarchy/HierarchyFromLabels.h"
#include "hierarchy/PixelFaces.h"

namespace companion {

bool CRunLevels::IsRunName(const std::string& path) {
  return evaluation::IsSegmentationListName(path) || hierarchy::IsHierarchyFileName(path);
}

CRunLevels::CRunLevels(const std::string& path) : mPath(path), mIsHierarchy(hierarchy::IsHierarchyFileName(path)) {
  if (mIsHierarchy) {
    std::string reason;
    if (!hierarchy::ReadHierarchyFile(path, mHierarchy, reason))
      Refuse("cannot read the hierarchy file " + Quoted(path) + ": " + reason);
    if (mHierarchy.TopLevel() == 0) Refuse("the hierarchy file " + Quoted(path) + " holds no level above the image");
    return;
  }
  if (!evaluation::ReadSegmentationList(path, mList)) Refuse("cannot read the list " + Quoted(path));
  if (mList.mFiles.empty()) Refuse("the list " + Quoted(path) + " names no segment-index files");
}

// Level 0 of a hierarchy is the image itself and is not counted, so the top level's number is also
// the count.
std::int32_t CRunLevels::LevelCount() const {
  return mIsHierarchy ? mHierarchy.TopLevel() : static_cast<std::int32_t>(mList.mFiles.size());
}

std::string CRunLevels::LevelName(std::int32_t level) const {
  Q_ASSERT(level >= 1 && level <= LevelCount());
  return mIsHierarchy ? mPath + ":" + std::to_string(level) : mList.mFiles[level - 1];
}

void CRunLevels::LevelSize(std::int32_t level, std::int32_t& width, std::int32_t& height) const {
  Q_ASSERT(level >= 1 && level <= LevelCount());
  if (!mIsHierarchy) {
    ReadSegmentSize(mList.mFiles[level - 1], width, height);
    return;
  }
  width = mHierarchy.mWidth;
  height = mHierarchy.mHeight;
}

segmentation::SEGMENTATION CRunLevels::Level(std::int32_t level) {
  Q_ASSERT(level >= 1 && level <= LevelCount());
  if (!mIsHierarchy) return LoadSegments(mList.mFiles[level - 1]);
  // mFaces can only be raised, so a lower level starts again from level 1. Asking for 3, then 5,
  // then 2 takes two steps, two more, then a restart and one step.
  if (mFacesLevel == 0 || level < mFacesLevel) {
    mFaces = mHierarchy.mPixelRegion;
    mFacesLevel = 1;
  }
  for (; mFacesLevel < level; ++mFacesLevel) hierarchy::RaisePixelFaces(mHierarchy, mFacesLevel, mFaces);
  segmentation::SEGMENTATION grid;
  grid.mWidth = mHierarchy.mWidth;
  grid.mHeight = mHierarchy.mHeight;
  grid.mIndexes = mFaces;
  return grid;
}

const hierarchy::CHierarchy* CRunLevels::Nested(std::string& reason) {
  // A list's tree is built once and kept; after a failure mNested stays false, so the next call
  // reads the files again.
  if (!mIsHierarchy && !mNested) {
    if (!NestedLevels(mList.mFiles, mHierarchy, reason)) return nullptr;
    mNested = true;
  }
  return &mHierarchy;
}

// Level by level into the builder; the first level that does not fit ends
// it. Each file is read into the buffer the builder gave back for the level
// before, when it is of that level's size; any other is read as it stands.
bool NestedLevels(const std::vector<std::string>& paths, hierarchy::CHierarchy& tree, std::string& reason) {
  hierarchy::CHierarchyFromLabels builder;
  std::vector<INDEX> labels;
  std::int32_t width = 0, height = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Copies go to Load, so that a failed load leaves the size that belongs to the last level
    // intact.
    std::int32_t w = width, h = height;
    if (labels.empty() ||
        segmentation::CImageSegmentationIndexFile::Load(paths[i].c_str(), w, h, labels.data()) != 1) {
      segmentation::SEGMENTATION grid = LoadSegments(paths[i]);
      labels.swap(grid.mIndexes);
      width = grid.mWidth;
      height = grid.mHeight;
    }
    if (!builder.AddLevel(labels, width, height, reason)) {
      // With three paths, a failure at i = 2 names the second and third; at i = 0 there is no pair
      // to name.
      reason = (i == 0 ? Quoted(paths[i]) : Quoted(paths[i - 1]) + " and " + Quoted(paths[i]) + " do not nest") +
               ": " + reason;
      return false;
    }
  }
  // Reached only when every level was added, so a failure leaves the caller's tree untouched.
  tree = builder.Take();
  return true;
}

}  // namespace companion
