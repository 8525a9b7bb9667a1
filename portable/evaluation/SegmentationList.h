#ifndef QUARROW_EVALUATION_SEGMENTATIONLIST_H
#define QUARROW_EVALUATION_SEGMENTATIONLIST_H

#include <cstdint>
#include <string>
#include <vector>

namespace evaluation {

/// The levels named by a ".sil" list file, as the tool evaluates them.
///
/// A segmentation run appends one line per level to its list, the name of
/// that level's ".bsi" file without directory, level 1 first. A second run
/// with the same output pattern appends its own lines after the first run's
/// and overwrites the files of the same names, so the list may hold several
/// runs one after another. A run ends where a name occurs again that the
/// run already holds: the next run begins with that line. Only the last run
/// is kept, since its files are the ones on disk (a level that only an
/// earlier, longer run reached is stale and is left out).
struct CSegmentationList {
  /// Paths of the last run's files, level 1 first. A name is taken relative
  /// to the list's own folder unless it begins with "/".
  std::vector<std::string> mFiles;
  /// Number of runs found in the list, and of its non-empty lines.
  std::int32_t mRunCount = 0;
  std::int32_t mEntryCount = 0;
  /// Line number (counted from 1) of the last run's first entry.
  std::int32_t mFirstLine = 0;
};

/// Reads the list. Line ends "\n" and "\r\n" are accepted, empty lines are
/// skipped, any other text of a line is the file name as it stands. False
/// if the file cannot be opened or read; a list without entries is read
/// fine and holds no files.
bool ReadSegmentationList(const std::string& path, CSegmentationList& list);

/// True if the name ends in ".sil", in any case.
bool IsSegmentationListName(const std::string& path);

}  // namespace evaluation

#endif
