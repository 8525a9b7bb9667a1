#ifndef QUARROW_2MAPLIB_T2KERNEL_H
#define QUARROW_2MAPLIB_T2KERNEL_H

#include <vector>

#include "2mapLib/T2Map.h"
#include "common/Assert.h"
#include "common/Index.h"

/// A set of edges of one map that a single application removes, named by one
/// selected dart per edge. Where the two darts of a removed edge lie on
/// different faces, the face of the selected dart merges into the face of the
/// other dart. The kernel neither owns nor changes its map, and describes it
/// only until the map is changed.
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2RemovalKernel {
 public:
  typedef T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> MAP_TYPE;

  /// A kernel for `map` with every dart unselected.
  explicit T2RemovalKernel(const MAP_TYPE& map) : mMap(map), mDartSelected(map.DartCount(), false) {}

  /// Selects a dart for removal; the other dart of its edge must not be selected.
  void AddDart(long dartIdx) {
    Q_ASSERT(!mDartSelected[mMap.Alpha(dartIdx)]);
    mDartSelected[dartIdx] = true;
  }

  /// Selects the edges of all dangling trees, each through the dart at its
  /// leaf end, so that removing them merges no faces; at least one edge of
  /// the map always stays unselected. Called on an empty selection.
  void AddHangingEdges();

  const MAP_TYPE& mMap;
  std::vector<bool> mDartSelected;
};

/// A set of edges of one map that a single application contracts, named by
/// one selected dart per edge: the vertex of the selected dart merges into
/// the vertex of the other dart.
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2ContractionKernel {
 public:
  typedef T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> MAP_TYPE;

  /// A kernel for `map` with every dart unselected.
  explicit T2ContractionKernel(const MAP_TYPE& map) : mMap(map), mDartSelected(map.DartCount(), false) {}

  /// Selects a dart for contraction unless the other dart of its edge is
  /// selected already; returns whether the dart was selected. A loop is never
  /// contracted.
  bool AddDart(long dartIdx) {
    if (mDartSelected[mMap.Alpha(dartIdx)]) return false;
    Q_ASSERT(mMap.GetVertexForDart(dartIdx)!=mMap.GetVertexForDart(mMap.Alpha(dartIdx)));
    mDartSelected[dartIdx] = true;
    return true;
  }

  /// For every maximal chain of vertices with exactly two darts, selects all
  /// edges of the chain but the one that the controller keeps, so that the
  /// chain's inner vertices disappear; a closed ring shrinks to a loop.
  /// Called on an empty selection of a map without one-dart vertices.
  void AddSigma2Cycles();

  const MAP_TYPE& mMap;
  std::vector<bool> mDartSelected;
};

namespace t2map_detail {
/// The position in the list of the edge of least data (weight) in `map`:
/// the first on equal weights. The controller's default choice of the edge
/// that survives a chain.
template <class MAP>
long LightestEdgePosition(const INDEX_LIST& edgeIdxList, const MAP& map) {
  long best = 0;
  auto bestWeight = map.GetEdgeData(edgeIdxList[0]);
  const long size = static_cast<long>(edgeIdxList.size());
  for (long p = 1; p < size; ++p) {
    const auto& w = map.GetEdgeData(edgeIdxList[p]);
    if (w < bestWeight) {
      bestWeight = w;
      best = p;
    }
  }
  return best;
}
}  // namespace t2map_detail

/// Hooks through which the map library leaves decisions to its user. Only
/// static operations, no data.
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2KernelControllerBase {
 public:
  typedef T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> MAP_TYPE;

  /// Called by the vertex compaction once for every surviving vertex into which
  /// other vertices were merged, with the survivor's data, the group (survivor
  /// first, then the merged vertices in increasing index) and the map being
  /// compacted. Empty vertex data has nothing to merge.
  static void SetSurvivingVertexData(VERTEX_DATA& data, const INDEX_LIST& contractedVerticesIdxs,
                                     const MAP_TYPE& map);
};

template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2KernelController : public T2KernelControllerBase<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> {
 public:
  typedef T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> MAP_TYPE;

  /// Called by AddSigma2Cycles with the edges of one chain in chain order (at
  /// least one); returns the position of the edge that survives: the lightest,
  /// the earliest position on equal weights.
  static long SelectSurvivingEdge(const INDEX_LIST& edgeIdxList, const MAP_TYPE& map);

  /// Called by the face compaction once for every surviving face into which
  /// other faces were merged: `data` holds a copy of the survivor's data,
  /// the list holds the survivor first, then the merged faces in increasing
  /// index, and `map` is the map being compacted (still holding every face).
  /// This generic form keeps the survivor's data; a system specialises it.
  static void SetSurvivingFaceData(FACE_DATA& data, const INDEX_LIST& contractedFacesIdxs, const MAP_TYPE& map);

  /// Whether the merge rules (SetSurvivingVertexData, SetSurvivingFaceData)
  /// may run on several threads at once and in any order of their groups.
  /// The generic form says no, and the compaction calls them in index order
  /// on its own thread.
  static bool MergesOnThreads() { return false; }
  /// What the merge rules read besides the map, taken on the thread that
  /// compacts; every thread that helps it runs its share under
  /// SetMergeContext(context), which returns the context it replaced.
  static const void* MergeContext() { return nullptr; }
  static const void* SetMergeContext(const void*) { return nullptr; }
};

#include "2mapLib/T2Kernel.txx"

#endif
