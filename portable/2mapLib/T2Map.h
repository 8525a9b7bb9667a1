#ifndef QUARROW_2MAPLIB_T2MAP_H
#define QUARROW_2MAPLIB_T2MAP_H

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/Assert.h"
#include "common/Index.h"

/// Empty element data: the darts and vertices of the segmentation carry nothing.
class CEmpty {};

/// A list of element indexes (face or vertex groups, chains of edges).
typedef std::vector<INDEX> INDEX_LIST;

namespace t2map_detail {
class CMergeGroups;
template <class MAP, class SOURCE = MAP>
class CKernelApplication;
/// Allocator of the arrays that a build sizes and then writes whole: an
/// element made without a value is default-initialised, which leaves the
/// plain records of a map as they are instead of filling them first.
template <class T>
class CNoFillAllocator : public std::allocator<T> {
 public:
  template <class U>
  struct rebind {
    typedef CNoFillAllocator<U> other;
  };
  CNoFillAllocator() noexcept = default;
  template <class U>
  CNoFillAllocator(const CNoFillAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... ARGS>
  void construct(U* p, ARGS&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<ARGS>(args)...);
  }
};
/// A process-wide counter for map content stamps (single-threaded).
inline std::uint64_t NextStamp() {
  static std::uint64_t counter = 0;
  return ++counter;
}
}

template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2RemovalKernel;
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2ContractionKernel;
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2KernelController;

/// A two-dimensional combinatorial map: darts 0 .. DartCount()-1 with the edge
/// involution Alpha and the vertex permutation Sigma; Phi(d) = Sigma(Alpha(d))
/// walks the faces. Edges, vertices and faces are the cycles of Alpha, Sigma
/// and Phi; the map numbers them, keeps one data record and one starting dart
/// per element, and stores for every dart the indexes of its three cycles.
///
/// Storage is one array per quantity, so that a walk reads only what it
/// needs: per dart mSigma, mDartVertices and mDartFaces, and mAlpha and
/// mDartEdges; per edge mEdgeData and mEdgeDarts. Where Alpha pairs the
/// darts 2k and 2k + 1 (AlphaPairsDarts: the grid and every map the library
/// builds from it), dart d lies on edge d >> 1, edge e starts at dart 2e,
/// and mAlpha, mDartEdges and mEdgeDarts stay empty. Darts carry no data:
/// DART_DATA only names the kernels and controllers of the map's kind.
///
/// Invariants of a built map:
/// - mSigma, mDartVertices and mDartFaces have DartCount() entries, and so
///   have mAlpha and mDartEdges unless Alpha pairs the darts; mEdgeData has
///   EdgeCount() entries, and so has mEdgeDarts unless Alpha pairs the darts;
/// - Alpha(Alpha(d)) == d and Alpha(d) != d for every dart; Sigma is a permutation;
/// - every dart's edge, vertex and face name the cycles that contain it, and
///   the elements of each kind are numbered 0 .. count-1;
/// - every element's starting dart lies in its cycle;
/// - mBackgroundFaceIndex is a valid face index.
///
/// A map may own an index change record that maps the element indexes of the
/// map it was copied from to its own current indexes.
template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
class T2Map {
 public:
  typedef T2RemovalKernel<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> REMOVAL_KERNEL;
  typedef T2ContractionKernel<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> CONTRACTION_KERNEL;
  typedef T2KernelController<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA> KERNEL_CONTROLLER;

  /// Element kinds; the values index every per-kind array.
  enum ELEMENT_TYPE { dart = 0, edge = 1, vertex = 2, face = 3 };

  /// Per-element record of a vertex or face: its data and a dart of its cycle.
  template <class T>
  struct TImplicitElement {
    [[no_unique_address]] T mData;
    INDEX mDart;
  };

  /// The per-dart and per-edge arrays: written whole by every build, so sized unfilled.
  typedef std::vector<INDEX, t2map_detail::CNoFillAllocator<INDEX>> INDEX_ARRAY;
  typedef INDEX_ARRAY PERMUTATION_ARRAY;
  typedef std::vector<EDGE_DATA, t2map_detail::CNoFillAllocator<EDGE_DATA>> EDGE_DATA_ARRAY;
  typedef TImplicitElement<VERTEX_DATA> VERTEX_RECORD;
  typedef TImplicitElement<FACE_DATA> FACE_RECORD;

  /// For each element of a source map, its index in a map derived from it, or
  /// why it has none. Entries: >= 0 an index; removed; for darts and edges
  /// contracted or contracting; for vertices and faces a value -2 - t is a link
  /// to element t of the same kind (merged into t, which may be linked further).
  /// Link chains never form cycles.
  class CContractionIndexChangeInfo {
   public:
    static const INDEX removed = -1;
    static const INDEX contracted = -2;
    static const INDEX contracting = -3;

    /// Identity over the elements of `map` for every kind with trackFor null
    /// or trackFor[kind] true; the other kinds get empty vectors.
    CContractionIndexChangeInfo(const T2Map& map, const bool* trackFor);
    CContractionIndexChangeInfo(const CContractionIndexChangeInfo&) = delete;
    CContractionIndexChangeInfo& operator=(const CContractionIndexChangeInfo&) = delete;

    // --- access
    std::vector<INDEX>& GetIdxChangeVector(ELEMENT_TYPE etype) { return *mIdxChangeVectors[etype]; }
    const std::vector<INDEX>& GetIdxChangeVector(ELEMENT_TYPE etype) const {
      return *mIdxChangeVectors[etype];
    }

    // --- marks
    void Contracting(ELEMENT_TYPE etype, INDEX i) { (*mIdxChangeVectors[etype])[i] = contracting; }
    void Contracted(ELEMENT_TYPE etype, INDEX i) { (*mIdxChangeVectors[etype])[i] = contracted; }
    /// Links element i to element j (i merges into j); vertices and faces only.
    void ContractedTo(ELEMENT_TYPE etype, INDEX i, INDEX j) {
      Q_ASSERT(etype == vertex || etype == face);
      (*mIdxChangeVectors[etype])[i] = -2 - j;
    }
    /// True when element i is linked to another one; vertices and faces only.
    bool IsContracted(ELEMENT_TYPE etype, INDEX i) const {
      Q_ASSERT(etype==vertex || etype==face);
      return (*mIdxChangeVectors[etype])[i] < -1;
    }

    // --- operations
    /// Composition: this maps A to B and next maps B to C; afterwards this maps A to C.
    CContractionIndexChangeInfo& operator+=(const CContractionIndexChangeInfo& next);
    /// inverse[new index] = source index over the surviving entries of one kind;
    /// returns the largest entry plus one.
    INDEX CreateInverseVector(ELEMENT_TYPE etype, std::vector<INDEX>& inverse) const;
    /// Renumbers the surviving entries of every kind 0, 1, 2, ... in index order.
    void CompactIndexes();
    /// Replaces every vertex and face link by the final value of its chain.
    void FlattenLinks();
    /// Shortens every vertex and face link chain to one step.
    void OptimizeLinks();
    /// For every survivor that absorbed other elements: the survivor followed
    /// by the absorbed elements in increasing index order.
    void CreateContractionMap(ELEMENT_TYPE etype, std::map<INDEX, INDEX_LIST>& result) const;

    std::vector<INDEX> mDartIdxChange;
    std::vector<INDEX> mEdgeIdxChange;
    std::vector<INDEX> mVertexIdxChange;
    std::vector<INDEX> mFaceIdxChange;
    std::vector<INDEX>* mIdxChangeVectors[4];
  };

  // --- construction, assignment, destruction

  /// An empty map when source is null; otherwise a copy of source's content,
  /// with a fresh identity index change record when createIndexChangeInfo is set.
  explicit T2Map(const T2Map* source = nullptr, bool createIndexChangeInfo = false,
                 const bool* trackFor = nullptr, bool keepLinkChains = false);
  T2Map(const T2Map&) = delete;
  /// Copies the content (never the record) and drops this map's own record.
  T2Map& operator=(const T2Map& source);
  ~T2Map() = default;

  // --- permutations
  /// Where Alpha pairs the darts 2k and 2k + 1 (every map the library builds
  /// from a grid), Alpha is computed rather than loaded: the walks save one
  /// dependent memory access per step.
  INDEX Alpha(INDEX d) const { return mAlphaPairsDarts ? (d ^ 1) : mAlpha[d]; }
  INDEX Sigma(INDEX d) const { return mSigma[d]; }
  INDEX Phi(INDEX d) const { return mSigma[Alpha(d)]; }
  /// True when the map knows that Alpha(d) == d xor 1 for every dart; it then
  /// stores no Alpha, no edge of a dart and no dart of an edge. Maps filled
  /// in by hand start without this knowledge (and with those arrays); the
  /// map's own operations find it, so a map built by them is not to be
  /// rewritten by hand.
  bool AlphaPairsDarts() const { return mAlphaPairsDarts; }
  /// True when the map is known to be connected, to have no vertex with a
  /// single dart, and to have vertices with two darts only where those are
  /// the two darts of one loop: the grid and every map that ApplyKernel
  /// builds from such a map with a kernel that merges faces only. Then a
  /// kernel's application and its cleanup passes are built in one go.
  bool InReducedForm() const { return mReducedForm; }

  // --- access
  INDEX DartCount() const { return static_cast<INDEX>(mDartFaces.size()); }
  INDEX EdgeCount() const { return static_cast<INDEX>(mEdgeData.size()); }
  INDEX VertexCount() const { return static_cast<INDEX>(mVertices.size()); }
  INDEX FaceCount() const { return static_cast<INDEX>(mFaces.size()); }
  INDEX GetEdgeForDart(INDEX d) const { return mAlphaPairsDarts ? (d >> 1) : mDartEdges[d]; }
  INDEX GetVertexForDart(INDEX d) const { return mDartVertices[d]; }
  INDEX GetFaceForDart(INDEX d) const { return mDartFaces[d]; }
  INDEX GetDartForEdge(INDEX e) const { return mAlphaPairsDarts ? 2 * e : mEdgeDarts[e]; }
  INDEX GetDartForVertex(INDEX v) const { return mVertices[v].mDart; }
  INDEX GetDartForFace(INDEX f) const { return mFaces[f].mDart; }
  EDGE_DATA& GetEdgeData(INDEX e) { return mEdgeData[e]; }
  const EDGE_DATA& GetEdgeData(INDEX e) const { return mEdgeData[e]; }
  const VERTEX_DATA& GetVertexData(INDEX v) const { return mVertices[v].mData; }
  FACE_DATA& GetFaceData(INDEX f) { return mFaces[f].mData; }
  const FACE_DATA& GetFaceData(INDEX f) const { return mFaces[f].mData; }
  INDEX GetBackgroundFace() const { return mBackgroundFaceIndex; }
  CContractionIndexChangeInfo* GetContractionIndexChangeInfo() const { return mContractionIndexChangeInfo.get(); }
  /// A number that changes whenever one of the map's operations changes its
  /// content or record (freeing parts with ReleaseVertices or ReduceToRegions
  /// keeps the faces and their record, and the number); unique among all maps
  /// of the process, so that caches of results derived from a map compare it.
  std::uint64_t ContentStamp() const { return mContentStamp; }

  /// Frees the vertex permutation and the vertices (and each dart's vertex);
  /// the darts' edges and faces, Alpha, edges, faces and the record stay.
  /// The map is no longer a valid map: its edges and faces may be read,
  /// nothing may walk it.
  void ReleaseVertices();

  /// Frees everything but the faces (data and count), the background index
  /// and the face part of the index change record. What stays describes the
  /// regions of the level; the map is no longer a valid map and must not be
  /// walked or changed afterwards.
  void ReduceToRegions();

  /// Frees everything: the map keeps only its content stamp and must not be
  /// read or changed afterwards.
  void Release();

  // --- grid construction and cycle numbering

  /// Builds the map of an m by n point grid (one face per cell plus the
  /// background face) on an empty map; keeps the invariants.
  void CreateGrid(long m, long n, bool invertSigma);

  /// Walks the cycles of `permutation` (Alpha, Sigma or Phi) in the order of
  /// their smallest dart, calling cycle(index, startDart) once per cycle and
  /// dart(d, index) for every dart; returns the number of cycles.
  template <class CYCLE, class DART>
  INDEX ForEachCycleAndDart(INDEX (T2Map::*permutation)(INDEX) const, const CYCLE& cycle, const DART& dart) const;

  // --- kernel application (the map keeps its invariants)

  /// Removes the kernel's edges, prunes the dangling edges left behind and
  /// contracts the chains of two-dart vertices; adds the composed change to
  /// this map's own record, when it has one.
  void ApplyKernel(const REMOVAL_KERNEL& kernel);
  /// As above; indexChangeInfo, fresh for this map, receives the composed change.
  void ApplyKernel(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo);
  /// Makes this empty map the next level of `source`: the same content and
  /// record as a copy of source (with an identity record for the trackFor
  /// kinds) reduced by ApplyKernel(kernel), where `kernel` was made for
  /// source; but without copying source first. The face hook sees source.
  void InitFromKernelApplication(const T2Map& source, const REMOVAL_KERNEL& kernel, const bool* trackFor);
  /// InitFromKernelApplication in two halves: the removal pass, which reads
  /// source, and the cleanup passes, which read this map only.
  void InitFromKernelRemoval(const T2Map& source, const REMOVAL_KERNEL& kernel, const bool* trackFor);
  void FinishKernelApplication();
  /// One removal pass; indexChangeInfo (fresh) receives its compacted change.
  void DoApplyRemovalKernel(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo);
  /// One contraction pass; indexChangeInfo (fresh) receives its compacted change.
  void DoApplyContractionKernel(const CONTRACTION_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo);

  // --- compaction: fill this empty map from srcMap and a compacted record

  void InitFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo);
  void InitDartAndAlphaFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo,
                                      std::vector<INDEX>& inverseDarts);
  void InitSigmaFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo,
                               const std::vector<INDEX>& inverseDarts);
  void InitEdgesFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo);
  void InitVerticesFormCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo);
  void InitFacesFormCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo);

  // --- storage (see the class comment)
  PERMUTATION_ARRAY mSigma;
  PERMUTATION_ARRAY mAlpha;  // empty where Alpha pairs the darts
  INDEX_ARRAY mDartEdges;    // empty where Alpha pairs the darts
  INDEX_ARRAY mDartVertices;
  INDEX_ARRAY mDartFaces;
  EDGE_DATA_ARRAY mEdgeData;
  INDEX_ARRAY mEdgeDarts;    // empty where Alpha pairs the darts
  std::vector<VERTEX_RECORD> mVertices;
  std::vector<FACE_RECORD> mFaces;
  INDEX mBackgroundFaceIndex;
  bool mKeepLinkChains;
  std::unique_ptr<CContractionIndexChangeInfo> mContractionIndexChangeInfo;

 private:
  /// Gives the map a new content stamp.
  void Restamp() { mContentStamp = t2map_detail::NextStamp(); }
  std::uint64_t mContentStamp = t2map_detail::NextStamp();
  /// Set only where mAlpha was built as the pairing 2k <-> 2k + 1 (or checked to be it).
  bool mAlphaPairsDarts = false;
  /// Set only where the map was built in reduced form (see InReducedForm).
  bool mReducedForm = false;

  template <class, class>
  friend class t2map_detail::CKernelApplication;
  /// Replaces the content by that of `next` (a map built from this one);
  /// the record and mKeepLinkChains stay.
  void TakeContent(T2Map& next);


  /// The three passes of ApplyKernel; after the first one only the kinds
  /// with composeKinds[kind] set (all kinds for null) are composed further.
  void ApplyKernelPasses(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo,
                         const bool* composeKinds);
  void ApplyCleanupPasses(CContractionIndexChangeInfo& indexChangeInfo, const bool* composeKinds);
  /// Marks what a removal kernel of this map removes and merges, in a fresh
  /// record, and compacts the record.
  void MarkRemoval(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo) const;
  /// Replaces the content by its compaction under a compacted record of this map.
  void CompactInPlace(CContractionIndexChangeInfo& indexChangeInfo);

  // The compaction steps proper, sharing the link resolution of one record.
  void DoInitDartAndAlpha(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                          const t2map_detail::CMergeGroups& vertexGroups,
                          const t2map_detail::CMergeGroups& faceGroups, std::vector<INDEX>& inverseDarts);
  /// The darts of srcMap compacted into this map's dart arrays (this map may
  /// be srcMap itself): their edges, vertices and faces and Alpha, stored
  /// only where the compacted Alpha does not pair the darts.
  void CompactDarts(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                    const t2map_detail::CMergeGroups& vertexGroups, const t2map_detail::CMergeGroups& faceGroups,
                    const std::vector<INDEX>& inverseDarts);
  /// Sets whether Alpha pairs the darts, from mAlpha; where it does, the
  /// arrays that the pairing makes superfluous are freed.
  void FindDartPairing();
  void DoInitVertices(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                      const t2map_detail::CMergeGroups& vertexGroups);
  void DoInitFaces(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                   const t2map_detail::CMergeGroups& faceGroups);
};

#include "2mapLib/T2Map_ContractionIndexChangeInfo.txx"
#include "2mapLib/T2Map.txx"
#include "2mapLib/T2KernelApplication.h"
#include "2mapLib/T2KernelApplication.txx"

#endif
