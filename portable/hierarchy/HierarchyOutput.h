#ifndef QUARROW_HIERARCHY_HIERARCHYOUTPUT_H
#define QUARROW_HIERARCHY_HIERARCHYOUTPUT_H

/// Where a build's hierarchy goes while its levels are made: encoded level
/// by level (HierarchyFile.h) into a file or into memory, so that no more
/// than one level is held at a time besides what is already encoded.
///
/// A file is written under a temporary name in its folder (created with the
/// modes the umask leaves, as every output) and renamed to its own name
/// only when it is whole, so that its name never shows a part of a file:
/// an interrupted run leaves the earlier file of that name as it was. A
/// link at the name is replaced, never followed.
///
/// Levels are added in order from 1, on one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hierarchy/HierarchyFile.h"

namespace hierarchy {

class CHierarchyOutput {
 public:
  /// Into memory (TakeBytes).
  CHierarchyOutput() = default;
  /// Into the file `path`.
  explicit CHierarchyOutput(std::string path) : mPath(std::move(path)), mToFile(true) {}
  /// Removes the temporary file of an output that was not finished.
  ~CHierarchyOutput();
  CHierarchyOutput(const CHierarchyOutput&) = delete;
  CHierarchyOutput& operator=(const CHierarchyOutput&) = delete;

  /// Starts the hierarchy of an image of width by height pixels with 1 or
  /// 3 channels, with the levels' scales (a build's) or without; for a
  /// file, creates the temporary file. A failure shows at Finish.
  void Begin(INDEX width, INDEX height, INDEX channels, bool scales = true);

  /// Encodes the next level (CHierarchyEncoder::EncodeLevel, whose
  /// contract holds) and returns the bytes it added. `up`: the level's face
  /// of every element of the level below.
  std::uint64_t AddLevel(const std::vector<INDEX>& up, const CLevel& level);

  /// The levels added so far.
  INDEX LevelCount() const;

  /// Ends the hierarchy: the header takes the level count; a file is closed
  /// and renamed to its name. False when the file could not be written
  /// whole (nothing is left of it then).
  bool Finish();
  /// Drops a hierarchy that will not be finished: its temporary file goes.
  void Abandon();

  const std::string& Path() const { return mPath; }
  /// For memory: the file's bytes after Finish, taken over by the caller.
  std::vector<unsigned char> TakeBytes() { return std::move(mBytes); }

 private:
  std::string mPath;
  bool mToFile = false;
  std::unique_ptr<CHierarchyEncoder> mEncoder;
  std::vector<unsigned char> mBytes;  // memory: the whole file; file: one block at a time
  std::string mTemporary;             // the file's temporary name
  int mDescriptor = -1;
  bool mFailed = false;
  bool mFinished = false;
};

}  // namespace hierarchy

#endif
