#ifndef QUARROW_HIERARCHY_HIERARCHYFILE_H
#define QUARROW_HIERARCHY_HIERARCHYFILE_H

/// The hierarchy file (".qtree"): a run's whole hierarchy by region, from
/// which every level's segment-index file and level image come back as the
/// run writes them (docs/file-formats.md has the layout and an example).
///
/// A file is a header (size, channels, level count) and one block per level
/// above the base, level 1 first. A level's block holds its face count and
/// background face (and, from version 2 on, the level's scale); then, packed
/// with zlib, the level's face of every
/// element of the level below (of every pixel for level 1, of every face of
/// the level below otherwise); then the colour and altitude of each of its
/// faces that is not one face of the level below unchanged (at level 1,
/// of every face but the background). A face with one part keeps that
/// part's colour and altitude; every face's size is the sum of its parts'.
///
/// Parents are faces of the next level by construction, so they point only
/// upwards and make no cycle. The decoder checks the rest before it trusts
/// it: every count against the bytes that could hold it before anything is
/// sized from it, every index in range, the background of each level going
/// into the next level's background and nothing else going there, every
/// face but the background holding a part, the packed faces unpacking to
/// exactly their stated length, nothing after the last level. A file that
/// fails is refused with a one-line reason; nothing is ever trusted to the
/// always-on assertions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Index.h"
#include "hierarchy/Hierarchy.h"

namespace hierarchy {

/// The bytes "QTRE" read as a little-endian number.
constexpr std::uint32_t kHierarchyMagic = 0x45525451u;
/// The version written for a hierarchy with scales; version 1, the same
/// without the levels' scales, is written for one without and read too.
constexpr std::uint32_t kHierarchyVersion = 2;
constexpr std::uint32_t kHierarchyVersionWithoutScales = 1;
/// Magic, version, width, height, channels, level count: 4 bytes each.
constexpr std::size_t kHierarchyHeaderBytes = 24;
/// Face count, background, faces with colours (4 bytes each), the faces'
/// unpacked and packed length (8 bytes each), then in version 2 the level's
/// scale (8 bytes).
constexpr std::size_t kLevelHeaderBytesWithoutScale = 28;
constexpr std::size_t kLevelHeaderBytes = 36;
/// The largest image a file may describe, as for segment-index files: the
/// pyramid of a larger one would not fit 32-bit indexes.
constexpr std::int64_t kMaxHierarchyPixels = 0x7fffffff / 4;

/// Encodes a hierarchy level after level, so that a run can write each
/// level's block as soon as the level is made and forget it.
class CHierarchyEncoder {
 public:
  /// For an image of width by height pixels (both above 0) with 1 or 3
  /// channels; version 2 with the levels' scales, else version 1.
  CHierarchyEncoder(INDEX width, INDEX height, INDEX channels, bool scales);

  INDEX LevelCount() const { return mLevelCount; }

  /// The file's header for the levels encoded so far.
  void Header(std::vector<unsigned char>& bytes) const;

  /// Encodes the next level and appends its block to `block`. `up` holds
  /// the level's face of every element of the level below (every pixel,
  /// row by row, for level 1); of `level` only the face count, the
  /// background, every face's colour and altitude, and with scales the
  /// level's scale (finite, never below the level's before) are read. The
  /// hierarchy's invariants (Hierarchy.h) are the caller's to keep; what
  /// can be seen here is asserted, and a face with one part must have that
  /// part's colour and altitude (they are not stored).
  void EncodeLevel(const std::vector<INDEX>& up, const CLevel& level, std::vector<unsigned char>& block);

 private:
  INDEX mWidth;
  INDEX mHeight;
  INDEX mChannels;
  bool mScales;
  INDEX mLevelCount = 0;
  double mLastScale = 0.0;              // the scale of the level before the next one
  std::int64_t mBelowCount;             // elements of the level below the next one
  INDEX mBelowBackground = -1;          // the background of the level below the next one
  std::vector<unsigned char> mParts;    // scratch: parts of every face, 2 for two or more
};

/// Decodes a hierarchy file level after level, checking it as it goes.
class CHierarchyDecoder {
 public:
  /// Reads and checks the header of the `size` bytes at `bytes`, which
  /// must stay in place while levels are decoded. False, with the reason,
  /// for a file that cannot be one.
  bool Begin(const unsigned char* bytes, std::size_t size, std::string& reason);

  INDEX Width() const { return mWidth; }
  INDEX Height() const { return mHeight; }
  INDEX Channels() const { return mChannels; }
  INDEX LevelCount() const { return mLevelCount; }
  /// Whether the levels have scales (version 2).
  bool Scales() const { return mScales; }
  /// The levels decoded so far.
  INDEX LevelsDecoded() const { return mDecoded; }

  /// The face count of the next level from its block's header alone, or
  /// -1 when no level is left or the header does not hold one. Decodes nothing.
  INDEX PeekFaceCount() const;

  /// Decodes the next level: `up` gets the level's face of every element of
  /// the level below, `level` its face count, background, scale (0 without
  /// scales) and every face's size, colour and altitude (its parents stay as
  /// they were). `below` must
  /// be the level that the previous call gave (null for level 1). False,
  /// with the reason, when the block does not check out.
  bool Next(std::vector<INDEX>& up, const CLevel* below, CLevel& level, std::string& reason);

  /// After the last level: false, with the reason, when bytes follow it.
  bool End(std::string& reason) const;

 private:
  const unsigned char* mBytes = nullptr;
  std::size_t mSize = 0;
  std::size_t mAt = 0;  // the next block's offset
  INDEX mWidth = 0;
  INDEX mHeight = 0;
  INDEX mChannels = 0;
  INDEX mLevelCount = 0;
  bool mScales = false;
  std::size_t mLevelHeader = kLevelHeaderBytes;  // the bytes of a level's header in this version
  INDEX mDecoded = 0;
  std::vector<unsigned char> mRaw;  // scratch: a level's faces unpacked
  std::vector<INDEX> mParts;        // scratch: parts of every face
  std::vector<INDEX> mOnlyPart;     // scratch: a part of every face
};

/// Whether the name ends in ".qtree", in any case.
bool IsHierarchyFileName(const std::string& path);

/// The whole file of a hierarchy that keeps the invariants of Hierarchy.h;
/// version 2 when it has scales, else version 1.
void EncodeHierarchy(const CHierarchy& hierarchy, std::vector<unsigned char>& bytes);

/// The hierarchy of a whole file's bytes; false, with the reason, when they
/// are not a hierarchy file.
bool DecodeHierarchy(const unsigned char* bytes, std::size_t size, CHierarchy& hierarchy, std::string& reason);

/// The hierarchy of a file; only a regular file is read. False, with the
/// reason (which does not name the file), when it cannot be read or is
/// not a hierarchy file.
bool ReadHierarchyFile(const std::string& path, CHierarchy& hierarchy, std::string& reason);

}  // namespace hierarchy

#endif
