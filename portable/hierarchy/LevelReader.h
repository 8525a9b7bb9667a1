#ifndef QUARROW_HIERARCHY_LEVELREADER_H
#define QUARROW_HIERARCHY_LEVELREADER_H

/// A hierarchy file's levels one after another, each with the face of
/// every pixel at that level (what its segment-index file holds), decoded
/// and checked as they come (CHierarchyDecoder). It holds two levels and
/// the pixels' faces, however many levels the file has.

#include <cstddef>
#include <string>
#include <vector>

#include "hierarchy/HierarchyFile.h"

namespace hierarchy {

class CLevelReader {
 public:
  /// Begins on the bytes, which must stay in place; false, with the
  /// reason, when they cannot be a hierarchy file.
  bool Begin(const unsigned char* bytes, std::size_t size, std::string& reason);

  INDEX Width() const { return mDecoder.Width(); }
  INDEX Height() const { return mDecoder.Height(); }
  INDEX Channels() const { return mDecoder.Channels(); }
  INDEX LevelCount() const { return mDecoder.LevelCount(); }
  /// The level reached: 0 before the first Next.
  INDEX Level() const { return mDecoder.LevelsDecoded(); }

  /// Goes up to the next level (Level() < LevelCount()); false, with the
  /// reason, when its block does not check out.
  bool Next(std::string& reason);
  /// After the last level: false, with the reason, when bytes follow it.
  bool End(std::string& reason) const { return mDecoder.End(reason); }

  /// The level reached (Level() >= 1): its faces' sizes, colours and
  /// altitudes; its parents are not known yet.
  const CLevel& Current() const { return mLevels[Level() % 2]; }
  /// The level reached's face of every element of the level below.
  const std::vector<INDEX>& Up() const { return mUp; }
  /// The level reached's face of every pixel, row by row.
  const std::vector<INDEX>& PixelFaces() const { return mFaces; }

 private:
  CHierarchyDecoder mDecoder;
  CLevel mLevels[2];  // level L in mLevels[L % 2]
  std::vector<INDEX> mUp;
  std::vector<INDEX> mFaces;
};

}  // namespace hierarchy

#endif
