#ifndef QUARROW_PROGRAMS_RUNLEVELS_H
#define QUARROW_PROGRAMS_RUNLEVELS_H

/// A run's levels as the companion programs read them: from its list
/// (".sil", the segment-index files it names) or from its hierarchy file
/// (".qtree"), level 1 first, each level as the segment indexes of its
/// segment-index file. Every failure is refused (companion::Refuse) with
/// one line that names the file.

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/SegmentationList.h"
#include "hierarchy/Hierarchy.h"
#include "segmentation/CImageSegmentationIndexFile.h"

namespace companion {

class CRunLevels {
 public:
  /// Whether the name is a run's: a list or a hierarchy file.
  static bool IsRunName(const std::string& path);

  /// Reads the list (the last run in it), or the whole hierarchy file,
  /// checked whole. Refused: a list that cannot be read or names no file,
  /// a hierarchy file that cannot be read or is not one, or holds no level.
  explicit CRunLevels(const std::string& path);

  bool IsHierarchy() const { return mIsHierarchy; }
  std::int32_t LevelCount() const;
  /// For a list: its entries (runs, lines); empty for a hierarchy file.
  const evaluation::CSegmentationList& List() const { return mList; }
  const hierarchy::CHierarchy& Hierarchy() const { return mHierarchy; }

  /// A name for level `level` (1 .. LevelCount()): its file for a list,
  /// "PATH:LEVEL" for a hierarchy file.
  std::string LevelName(std::int32_t level) const;
  /// The size of a level: from its file's header (refused when that cannot
  /// be read), or the hierarchy's.
  void LevelSize(std::int32_t level, std::int32_t& width, std::int32_t& height) const;
  /// The segment indexes of a level. Levels asked for in increasing order
  /// cost one step each from a hierarchy.
  segmentation::SEGMENTATION Level(std::int32_t level);

  /// The run's levels as one hierarchy: a hierarchy file's own, or, for a
  /// list, made from its files when each level nests in the next. Null,
  /// with the reason in one phrase naming the two files, when they do not.
  const hierarchy::CHierarchy* Nested(std::string& reason);

 private:
  std::string mPath;
  bool mIsHierarchy = false;
  evaluation::CSegmentationList mList;
  hierarchy::CHierarchy mHierarchy;
  std::int32_t mFacesLevel = 0;  // the level that mFaces holds, 0 for none
  std::vector<INDEX> mFaces;
  bool mNested = false;  // for a list: mHierarchy holds its levels
};

/// The hierarchy whose levels 1, 2, ... are the segment-index files in
/// order, read one at a time. False, with the reason in one phrase naming
/// the two files, when a level does not nest in the next (or has another
/// size); a file that cannot be read is refused.
bool NestedLevels(const std::vector<std::string>& paths, hierarchy::CHierarchy& tree, std::string& reason);

}  // namespace companion

#endif
