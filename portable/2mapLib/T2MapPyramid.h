#ifndef QUARROW_2MAPLIB_T2MAPPYRAMID_H
#define QUARROW_2MAPLIB_T2MAPPYRAMID_H

#include <cstdint>
#include <list>
#include <vector>

#include "2mapLib/T2Kernel.h"
#include "2mapLib/T2Map.h"
#include "common/Index.h"

/// What a pyramid keeps of the levels below its top, fixed by Reset.
enum LEVEL_MEMORY {
  /// Every level stays a whole map (the default): any level may be read.
  keep_whole_levels,
  /// A level keeps its whole map only while it is the top or the level the
  /// top was made from; below that it keeps only its regions (face data,
  /// face count, background index and its face change record), which is
  /// what painting a level and its base-to-level face change need.
  keep_regions_below_top,
  /// As keep_regions_below_top, but a level below the one the top was made
  /// from keeps nothing (an empty map holds its place), and a level's record
  /// goes once the next level is made: what the pyramid holds does not grow
  /// with its levels. A level's face change can then be had only for the
  /// top: GetLevelToLevelIndexChange from the level below it, and
  /// BaseToLevelFaceChange one level after another.
  keep_top_levels
};

/// The levels of an irregular pyramid: level 0 is the base map, every further
/// level a copy of the level below reduced by one kernel application. The
/// pyramid owns its maps; every map above level 0 holds the index change
/// record from the level below, for the element kinds the pyramid tracks.
/// After Reset the list of levels is never empty.
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2MapPyramid {
 public:
  typedef T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> MAP_TYPE;
  typedef typename MAP_TYPE::ELEMENT_TYPE ELEMENT_TYPE;
  typedef T2RemovalKernel<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> REMOVAL_KERNEL;

  /// No levels; callers Reset the pyramid before using it.
  T2MapPyramid() : mTrackIndexChangeFor{false, false, false, false}, mKeepLinkChains(false) {}
  T2MapPyramid(const T2MapPyramid&) = delete;
  T2MapPyramid& operator=(const T2MapPyramid&) = delete;
  ~T2MapPyramid() { FreeMaps(); }

  /// Frees every level and leaves one empty map as level 0. Note the order of
  /// the flags: the reverse of ELEMENT_TYPE. `memory` says what the levels
  /// below the top keep from now on.
  void Reset(bool trackFaces, bool trackVertices, bool trackEdges, bool trackDarts, bool keepLinkChains,
             LEVEL_MEMORY memory = keep_whole_levels);

  // --- access
  INDEX LevelCount() const { return static_cast<INDEX>(mMaps.size()); }
  const MAP_TYPE& GetMapAtLevel(long level) const;
  MAP_TYPE& GetTopMap() { return *mMaps.back(); }
  const MAP_TYPE& GetTopMap() const { return *mMaps.back(); }

  /// Appends a map as the new top level; the pyramid takes ownership.
  void AddLevel(MAP_TYPE* map) { mMaps.push_back(map); }

  /// Makes the next level from a removal kernel chosen on the top map and
  /// appends it: the new level is what a copy of the top map, with an index
  /// change record for the tracked kinds and the pyramid's keepLinkChains,
  /// becomes under ApplyKernel(kernel). The kernel is applied to the top map
  /// itself, which is not copied first; the face hook sees the top map. The
  /// levels below are then kept as the memory policy says.
  void AddLevelFromKernel(const REMOVAL_KERNEL& kernel);

  /// The same from a level that the pyramid holds in another form: its top
  /// map is the empty map of a level read from elsewhere (the base level of
  /// an image read from its pixels), and `source` answers for it the
  /// questions of a map (see t2map_detail::CKernelApplication). `selected`
  /// holds the kernel's selection, one entry per dart of the source. The new
  /// level and its record are what AddLevelFromKernel makes from the map
  /// that the source stands for; the face hook sees the source.
  template <class SOURCE>
  void AddLevelFromSource(const SOURCE& source, const std::vector<bool>& selected);

  /// For every element of kind etype at fromLevel, what it is at toLevel: its
  /// index there (for a merged vertex or face, the index of the element that
  /// holds it), removed, or for darts and edges contracted or contracting.
  void GetLevelToLevelIndexChange(ELEMENT_TYPE etype, long fromLevel, long toLevel,
                                  std::vector<INDEX>& result) const;

  /// The face change from level 0 to `level`, the same as
  /// GetLevelToLevelIndexChange(face, 0, level, result), composed
  /// incrementally: the change to the level asked for last is kept, and when
  /// a higher level is asked for next, only the levels above it are added.
  /// The kept change is used only while the map of its level is unchanged
  /// (same map, same content stamp); levels below it never change.
  void GetBaseToLevelFaceChange(long level, std::vector<INDEX>& result) const {
    result = BaseToLevelFaceChange(level);
  }
  /// The same without a copy: a reference to the kept change, valid until the
  /// next call or the next change of the pyramid.
  const std::vector<INDEX>& BaseToLevelFaceChange(long level) const;

  std::list<MAP_TYPE*> mMaps;
  bool mTrackIndexChangeFor[4];
  bool mKeepLinkChains;

 private:
  void FreeMaps();
  /// Under keep_regions_below_top, reduces every level below the top to its
  /// regions, under keep_top_levels frees them: the next level reads only
  /// the top map.
  void ReduceLevelsBelowTop();
  /// Under keep_top_levels, frees the records of the levels below the top.
  void ReleaseRecordsBelowTop();

  LEVEL_MEMORY mMemory = keep_whole_levels;

  /// The lowest level whose map is still whole.
  long mLowestWholeLevel = 0;
  /// The lowest level that still holds its record (keep_top_levels frees the others).
  long mLowestRecordLevel = 0;

  /// Face change from level 0 to mBaseFaceChangeLevel (-1: none kept), made
  /// when the map of that level had the content stamp mBaseFaceChangeStamp.
  mutable std::vector<INDEX> mBaseFaceChange;
  mutable long mBaseFaceChangeLevel = -1;
  mutable const MAP_TYPE* mBaseFaceChangeMap = nullptr;
  mutable std::uint64_t mBaseFaceChangeStamp = 0;
};

#include "2mapLib/T2MapPyramid.txx"

#endif
