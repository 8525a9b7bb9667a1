// Bodies of t2map_detail::CKernelApplication; included by T2Map.h after T2Map.txx.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "2mapLib/T2Walks.h"
#include "common/Parallel.h"

namespace t2map_detail {

/// Elements per part of the loops that write the new map's arrays.
const std::int64_t kElementGrain = 1 << 12;

/// Runs body(begin, end) over the indexes 0 .. n - 1 of elements whose
/// groups the controller merges: in parts on all threads, each part under the
/// merge context of the calling thread, where the controller's merge rules
/// allow it, else in one part on this thread.
template <class CONTROLLER, class BODY>
void ForEachMergingPart(INDEX n, const BODY& body) {
  if (!CONTROLLER::MergesOnThreads()) {
    body(0, n);
    return;
  }
  struct CContextScope {
    const void* mPrevious;
    explicit CContextScope(const void* context) : mPrevious(CONTROLLER::SetMergeContext(context)) {}
    ~CContextScope() { CONTROLLER::SetMergeContext(mPrevious); }
  };
  const void* context = CONTROLLER::MergeContext();
  quarrow::ParallelFor(n, kElementGrain, [&](std::int64_t begin, std::int64_t end) {
    const CContextScope scope(context);
    body(static_cast<INDEX>(begin), static_cast<INDEX>(end));
  });
}

#define QUARROW_KA_TEMPLATE template <class MAP, class SOURCE>
#define QUARROW_KA CKernelApplication<MAP, SOURCE>

// ---------------------------------------------------------------------------
// The source seen through the fates

QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::Sigma1(INDEX d) const {
  INDEX y = mSource.Sigma(d);
  while (mFate[y] == removedByKernel) y = mSource.Sigma(y);
  return y;
}

QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::Sigma2(INDEX d) const {
  INDEX y = mSource.Sigma(d);
  while (!AliveAfterRemovals(y)) y = mSource.Sigma(y);
  return y;
}

// Contracting an edge is removing its dual: the next dart around the merged
// vertex is found by walking the faces of the map before the contraction.
QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::Sigma3(INDEX d) const {
  INDEX y = Sigma2(d);
  while (mFate[y] != alive) y = Sigma2(mSource.Alpha(y));
  return y;
}

QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::FirstAliveAfterRemovals(INDEX d) const {
  while (!AliveAfterRemovals(d)) d = mSource.Sigma(d);
  return d;
}

QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::FaceTerminal(INDEX f) const {
  while (mFaceTarget[f] != -1) f = mFaceTarget[f];
  return f;
}

QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::VertexTerminal(INDEX v) const {
  std::size_t steps = 0;
  while (mVertexTarget[v] != -1) {
    v = mVertexTarget[v];
    Q_ASSERT_MSG(++steps <= mVertexTarget.size(), "i!=j");
  }
  return v;
}

QUARROW_KA_TEMPLATE
INDEX& QUARROW_KA::Degree(INDEX v) {
  INDEX& degree = mDegree[v];
  if (degree < 0) {
    degree = 0;
    const INDEX start = mSource.GetDartForVertex(v);
    INDEX x = start;
    do {
      degree += AliveAfterRemovals(x);
      x = mSource.Sigma(x);
    } while (x != start);
    mTouched.push_back(v);
  }
  return degree;
}

// ---------------------------------------------------------------------------
// The passes

// The kernel's edges go; the face of each selected dart merges into the face
// across its edge. Declines a selected edge with one face on both sides, a
// cycle of face merges, and a kernel that would leave a single face.
QUARROW_KA_TEMPLATE
bool QUARROW_KA::MarkKernelRemoval() {
  const std::vector<bool>& selected = mSelected;
  const INDEX dartCount = mSource.DartCount();
  Q_ASSERT_MSG(selected.size() == static_cast<std::size_t>(dartCount), "kernel.mDartSelected.size()==DartCount()");
  mFate.assign(dartCount, alive);
  mFaceTarget.assign(mSource.FaceCount(), -1);
  std::vector<INDEX> ends;
  INDEX merged = 0;
  for (INDEX i = 0; i < dartCount; ++i) {
    if (!selected[i]) continue;
    const INDEX a = mSource.Alpha(i);
    mFate[i] = removedByKernel;
    mFate[a] = removedByKernel;
    Q_ASSERT_MSG(!selected[a], "!kernel.mDartSelected[Alpha(i)]");
    const INDEX whatFace = mSource.GetFaceForDart(i);
    const INDEX targetFace = mSource.GetFaceForDart(a);
    if (whatFace == targetFace) return false;
    Q_ASSERT_MSG(mFaceTarget[whatFace] == -1, "!indexChangeInfo.IsContracted(face, whatFace)");
    mFaceTarget[whatFace] = targetFace;
    ++merged;
    ends.push_back(mSource.GetVertexForDart(i));
    ends.push_back(mSource.GetVertexForDart(a));
    mRemovedDarts += 2;
  }
  const INDEX faceCount = mSource.FaceCount();
  if (faceCount - merged < 2) return false;
  mMergedFaces.reserve(merged);
  for (INDEX f = 0; f < faceCount; ++f) {
    if (mFaceTarget[f] != -1) mMergedFaces.push_back(f);
  }
  // A cycle of merges would leave no survivor.
  for (INDEX f : mMergedFaces) {
    INDEX x = f;
    std::size_t steps = 0;
    while (mFaceTarget[x] != -1) {
      x = mFaceTarget[x];
      if (++steps > mMergedFaces.size()) return false;
    }
  }
  mDegree.assign(mSource.VertexCount(), -1);
  for (INDEX v : ends) Degree(v);
  return true;
}

// Every dangling tree, pruned from its leaves inward through the dart at
// the leaf end. In a connected map with two faces or more the pruning never
// reaches the map's last edge, so the set pruned and the dart of each edge
// do not depend on where a scan starts.
QUARROW_KA_TEMPLATE
void QUARROW_KA::PruneDanglingEdges() {
  const INDEX limit = mSource.DartCount() - mRemovedDarts - 2;
  INDEX pruned = 0;
  for (std::size_t t = 0; t < mTouched.size(); ++t) {
    INDEX leaf = mTouched[t];
    while (mDegree[leaf] == 1) {
      Q_ASSERT_MSG(pruned < limit, "dangling edges of a map with two faces leave an edge");
      const INDEX k = FirstAliveAfterRemovals(mSource.GetDartForVertex(leaf));
      const INDEX a = mSource.Alpha(k);
      Q_ASSERT_MSG(FaceTerminal(mSource.GetFaceForDart(k)) == FaceTerminal(mSource.GetFaceForDart(a)),
                   "mMap.GetFaceForDart(dartJ) == mMap.GetFaceForDart(dartK)");
      const INDEX w = mSource.GetVertexForDart(a);
      Degree(w);  // counted before the edge goes
      mFate[k] = removedAsDangling;
      mFate[a] = removedAsDangling;
      mRemovedDarts += 2;
      pruned += 2;
      mDegree[leaf] = 0;
      --mDegree[w];
      leaf = w;
    }
  }
}

// Every chain of two-dart vertices is reduced to the edge the controller
// keeps: the edges before it contract toward the chain's forward end, those
// after it toward the other end. Only vertices whose darts were removed can
// have two darts (a loop's vertex, the only other kind, selects nothing), so
// only they are looked at, in increasing order: a chain is handled from the
// lowest of its two-dart vertices.
QUARROW_KA_TEMPLATE
void QUARROW_KA::ContractChains() {
  mVertexTarget.assign(mSource.VertexCount(), -1);
  std::vector<INDEX> candidates;
  const INDEX vertexCount = mSource.VertexCount();
  for (INDEX v = 0; v < vertexCount; ++v) {
    if (mDegree[v] == 2) candidates.push_back(v);
  }
  if (candidates.empty()) return;

  std::vector<char> edgeProcessed(mSource.EdgeCount(), 0);
  std::vector<INDEX> merging;  // vertices that got a selected dart
  auto addDart = [&](INDEX dartIdx) {
    const INDEX other = mSource.Alpha(dartIdx);
    if (mFate[other] == contractedSelected) return;
    Q_ASSERT_MSG(mSource.GetVertexForDart(dartIdx) != mSource.GetVertexForDart(other),
                 "mMap.GetVertexForDart(dartIdx)!=mMap.GetVertexForDart(mMap.Alpha(dartIdx))");
    mFate[dartIdx] = contractedSelected;
    mFate[other] = contractedPartner;
    merging.push_back(mSource.GetVertexForDart(dartIdx));
  };
  auto isSelected = [&](INDEX d) { return mFate[d] == contractedSelected; };
  auto edgeOf = [&](INDEX d) { return mSource.GetEdgeForDart(d); };

  INDEX_LIST forwardEdges, edgeIdxList;
  for (INDEX v : candidates) {
    INDEX d1 = FirstAliveAfterRemovals(mSource.GetDartForVertex(v));
    if (Sigma2(Sigma2(d1)) != d1 || edgeProcessed[edgeOf(d1)]) continue;
    Q_ASSERT_MSG(Sigma2(d1) != d1, "mMap.Sigma(d1)!=d1");
    INDEX d2 = Sigma2(d1);

    forwardEdges.clear();
    INDEX x = mSource.Alpha(d1);
    while (Sigma2(Sigma2(x)) == x && x != d2) {
      Q_ASSERT_MSG(Sigma2(x) != x, "mMap.Sigma(d2)!=d2");
      forwardEdges.push_back(edgeOf(x));
      x = mSource.Alpha(Sigma2(x));
    }
    forwardEdges.push_back(edgeOf(x));
    const INDEX endDart = x;
    edgeIdxList.assign(forwardEdges.rbegin(), forwardEdges.rend());
    if (endDart != d2) {
      INDEX y = mSource.Alpha(d2);
      for (;;) {
        if (Sigma2(Sigma2(y)) != y) {
          edgeIdxList.push_back(edgeOf(y));
          break;
        }
        Q_ASSERT_MSG(Sigma2(y) != y, "mMap.Sigma(d2)!=d2");
        edgeIdxList.push_back(edgeOf(y));
        y = mSource.Alpha(Sigma2(y));
        Q_ASSERT_MSG(y != mSource.Alpha(d2), "d2!=mMap.Alpha(d1)");
      }
    }

    const long survivingEdgeIndex = CONTROLLER::SelectSurvivingEdge(edgeIdxList, mSource);
    Q_ASSERT(survivingEdgeIndex>=0 && survivingEdgeIndex<(long)edgeIdxList.size());
    d1 = endDart;
    d2 = mSource.Alpha(endDart);
    const long size = static_cast<long>(edgeIdxList.size());
    for (long c = 0; c < size; ++c) {
      Q_ASSERT_MSG(Sigma2(d1) != d1, "mMap.Sigma(d1)!=d1");
      Q_ASSERT_MSG(!edgeProcessed[edgeOf(d1)], "!edgeProcessed[mMap.GetEdgeForDart(d1)]");
      Q_ASSERT_MSG(!isSelected(d2) && !isSelected(d1), "!mDartSelected[d2] && !mDartSelected[d1]");
      Q_ASSERT_MSG(d1 == mSource.Alpha(d2), "d1 == mMap.Alpha(d2)");
      if (c < survivingEdgeIndex) {
        addDart(d2);
      } else if (c > survivingEdgeIndex) {
        addDart(d1);
      }
      edgeProcessed[edgeOf(d1)] = true;
      d1 = Sigma2(d2);
      d2 = mSource.Alpha(d1);
    }
  }

  // A vertex merges into the vertex across its first selected dart, counted
  // from its starting dart.
  std::sort(merging.begin(), merging.end());
  merging.erase(std::unique(merging.begin(), merging.end()), merging.end());
  for (INDEX v : merging) {
    INDEX x = FirstAliveAfterRemovals(mSource.GetDartForVertex(v));
    while (!isSelected(x)) x = Sigma2(x);
    mVertexTarget[v] = mSource.GetVertexForDart(mSource.Alpha(x));
  }
  mMergedVertices.swap(merging);
}

// ---------------------------------------------------------------------------
// The new map

// Survivors of every kind numbered in the order of their old indexes.
QUARROW_KA_TEMPLATE
void QUARROW_KA::Number() {
  const INDEX edgeCount = mSource.EdgeCount();
  mNewEdge.resize(edgeCount);
  INDEX count = 0;
  for (INDEX e = 0; e < edgeCount; ++e) {
    const unsigned char fate = mFate[mPaired ? 2 * e : mSource.GetDartForEdge(e)];
    if (fate == alive) {
      mNewEdge[e] = count++;
    } else {
      mNewEdge[e] = fate <= removedAsDangling ? -1 : -2;
    }
  }
  mEdgeCount = count;
  if (!mPaired) {
    const INDEX dartCount = mSource.DartCount();
    mNewDart.resize(dartCount);
    INDEX darts = 0;
    for (INDEX d = 0; d < dartCount; ++d) mNewDart[d] = mFate[d] == alive ? darts++ : -1;
  }

  const INDEX vertexCount = mSource.VertexCount();
  mNewVertex.resize(vertexCount);
  mVertexRemoved.assign(vertexCount, 0);
  for (INDEX v : mTouched) mVertexRemoved[v] = mDegree[v] == 0;
  count = 0;
  for (INDEX v = 0; v < vertexCount; ++v) {
    mNewVertex[v] = mVertexRemoved[v] || mVertexTarget[v] != -1 ? -1 : count++;
  }
  mVertexCount = count;
  for (INDEX v : mMergedVertices) mNewVertex[v] = mNewVertex[VertexTerminal(v)];

  const INDEX faceCount = mSource.FaceCount();
  mNewFace.resize(faceCount);
  count = 0;
  for (INDEX f = 0; f < faceCount; ++f) mNewFace[f] = mFaceTarget[f] != -1 ? -1 : count++;
  mFaceCount = count;
  for (INDEX f : mMergedFaces) mNewFace[f] = mNewFace[FaceTerminal(f)];
}

// Every survivor's place is its new index, so each array is written in
// parts that own their slots, on as many threads as the process has.
QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteDarts(MAP& target) const {
  typedef typename MAP::DART_RECORD DART_RECORD;
  const INDEX dartCount = mPaired ? 2 * mEdgeCount : static_cast<INDEX>(std::count(mFate.begin(), mFate.end(), alive));
  // Every element is written below, so the arrays are sized unfilled; only
  // the darts' data, which the loops do not write, starts value-initialised.
  if (std::is_empty<decltype(DART_RECORD::mData)>::value) {
    target.mDarts.resize(dartCount);
  } else {
    target.mDarts.assign(dartCount, DART_RECORD{});
  }
  target.mSigma.resize(dartCount);
  target.mAlpha.resize(dartCount);
  DART_RECORD* darts = target.mDarts.data();
  INDEX* sigma = target.mSigma.data();
  INDEX* alpha = target.mAlpha.data();
  const SOURCE& source = mSource;
  const unsigned char* fate = mFate.data();
  const INDEX* newVertex = mNewVertex.data();
  const INDEX* newFace = mNewFace.data();
  const INDEX* newEdge = mNewEdge.data();
  // A stored map is read dart by dart; a computed source walks its own darts
  // (ForEachDartOfEdges), which is cheaper than answering for each dart.
  if (mPaired && std::is_same<SOURCE, MAP>::value) {
    quarrow::ParallelFor(mSource.EdgeCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
      for (INDEX e = static_cast<INDEX>(begin); e < end; ++e) {
        const INDEX ne = newEdge[e];
        if (ne < 0) continue;
        for (INDEX side = 0; side < 2; ++side) {
          const INDEX d = 2 * e + side;
          const INDEX to = 2 * ne + side;
          darts[to].mEdgeIdx = ne;
          darts[to].mVertexIdx = newVertex[source.GetVertexForDart(d)];
          darts[to].mFaceIdx = newFace[source.GetFaceForDart(d)];
          INDEX next = source.Sigma(d);
          if (fate[next] != alive) next = Sigma3(d);
          sigma[to] = 2 * newEdge[next >> 1] + (next & 1);
          alpha[to] = to ^ 1;
        }
      }
    });
    return;
  }
  if (mPaired) {
    quarrow::ParallelFor(mSource.EdgeCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
      ForEachDartOfEdges(
          source, static_cast<INDEX>(begin), static_cast<INDEX>(end), [&](INDEX e) { return newEdge[e] >= 0; },
          [&](INDEX d, INDEX vertex, INDEX face, INDEX next) {
            const INDEX to = 2 * newEdge[d >> 1] + (d & 1);
            darts[to].mEdgeIdx = to >> 1;
            darts[to].mVertexIdx = newVertex[vertex];
            darts[to].mFaceIdx = newFace[face];
            if (fate[next] != alive) next = Sigma3(d);
            sigma[to] = 2 * newEdge[next >> 1] + (next & 1);
            alpha[to] = to ^ 1;
          });
    });
    return;
  }
  const INDEX* newDart = mNewDart.data();
  quarrow::ParallelFor(mSource.DartCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX d = static_cast<INDEX>(begin); d < end; ++d) {
      if (fate[d] != alive) continue;
      const INDEX to = newDart[d];
      darts[to].mEdgeIdx = newEdge[source.GetEdgeForDart(d)];
      darts[to].mVertexIdx = newVertex[source.GetVertexForDart(d)];
      darts[to].mFaceIdx = newFace[source.GetFaceForDart(d)];
      INDEX next = source.Sigma(d);
      if (fate[next] != alive) next = Sigma3(d);
      sigma[to] = newDart[next];
      alpha[to] = newDart[source.Alpha(d)];
    }
  });
}

QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteEdges(MAP& target) const {
  typedef typename MAP::EDGE_RECORD EDGE_RECORD;
  target.mEdges.resize(mEdgeCount);
  EDGE_RECORD* edges = target.mEdges.data();
  const SOURCE& source = mSource;
  const INDEX* newEdge = mNewEdge.data();
  quarrow::ParallelFor(mSource.EdgeCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX e = static_cast<INDEX>(begin); e < end; ++e) {
      const INDEX ne = newEdge[e];
      if (ne < 0) continue;
      edges[ne].mData = source.GetEdgeData(e);
      edges[ne].mDart = NewDart(source.GetDartForEdge(e));
    }
  });
}

// The first dart from the old starting dart on around the vertex that both
// removals left; where that dart was contracted, the dart before the
// selected dart of its edge around the vertex that merged in, and so on.
QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::VertexStartDart(INDEX vertex) const {
  INDEX c = FirstAliveAfterRemovals(mSource.GetDartForVertex(vertex));
  std::size_t steps = 0;
  while (mFate[c] == contractedPartner) {
    // The dart before the selected one around its vertex, after the removals.
    const INDEX selectedDart = mSource.Alpha(c);
    INDEX before = selectedDart;
    while (Sigma2(before) != selectedDart) before = Sigma2(before);
    c = before;
    Q_ASSERT_MSG(++steps <= mFate.size(), "sigmaDart!=-1");
  }
  Q_ASSERT_MSG(mFate[c] == alive, "indexChangeInfo.GetIdxChangeVector(dart)[sigmaDart]==indexChangeInfo.contracted");
  return c;
}

/// Groups of merged elements by the new index of their survivor: the
/// members of group j are members[first[j]] .. members[first[j + 1] - 1], in
/// the order of `merged` (a counting sort).
inline void GroupByNewIndex(const std::vector<INDEX>& merged, const std::vector<INDEX>& newIndex, INDEX groups,
                            std::vector<INDEX>& first, std::vector<INDEX>& members) {
  first.assign(static_cast<std::size_t>(groups) + 1, 0);
  for (INDEX x : merged) ++first[newIndex[x] + 1];
  for (INDEX j = 0; j < groups; ++j) first[j + 1] += first[j];
  members.resize(merged.size());
  std::vector<INDEX> at(first.begin(), first.end() - 1);
  for (INDEX x : merged) members[at[newIndex[x]]++] = x;
}

QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteVertices(MAP& target) const {
  typedef typename MAP::VERTEX_RECORD VERTEX_RECORD;
  target.mVertices.resize(mVertexCount);
  VERTEX_RECORD* vertices = target.mVertices.data();
  // The groups of merged vertices: survivor first, then the merged ones in
  // increasing index.
  std::vector<INDEX> first, members;
  GroupByNewIndex(mMergedVertices, mNewVertex, mVertexCount, first, members);
  // Every survivor's record is its own, so the vertices are split over the
  // threads.
  ForEachMergingPart<CONTROLLER>(mSource.VertexCount(), [&](INDEX begin, INDEX end) {
    INDEX_LIST group;
    for (INDEX v = begin; v < end; ++v) {
      if (mVertexRemoved[v] || mVertexTarget[v] != -1) continue;
      const INDEX j = mNewVertex[v];
      VERTEX_RECORD record;
      record.mData = mSource.GetVertexData(v);
      record.mDart = mSource.GetDartForVertex(v);
      if (first[j] != first[j + 1]) {
        group.assign(1, v);
        group.insert(group.end(), members.begin() + first[j], members.begin() + first[j + 1]);
        CONTROLLER::SetSurvivingVertexData(record.mData, group, mSource);
      }
      if (mFate[record.mDart] != alive) record.mDart = VertexStartDart(v);
      record.mDart = NewDart(record.mDart);
      vertices[j] = record;
    }
  });
}

// The starting dart after each pass: the old one where it stays, otherwise
// the first dart that stays on the face's boundary as that pass's source
// walks it. The kernel's removal also walks the faces merged into the face,
// the last merged first: `merged` .. `mergedEnd` are their indexes, in
// increasing order.
QUARROW_KA_TEMPLATE
INDEX QUARROW_KA::FaceStartDart(INDEX face, const INDEX* merged, const INDEX* mergedEnd) const {
  INDEX s = mSource.GetDartForFace(face);
  if (mFate[s] == removedByKernel) {
    auto firstLeft = [&](INDEX g) {
      const INDEX start = mSource.GetDartForFace(g);
      INDEX x = start;
      do {
        if (mFate[x] != removedByKernel) return x;
        x = mSource.Phi(x);
      } while (x != start);
      return INDEX(-1);
    };
    INDEX found = firstLeft(face);
    while (found < 0 && mergedEnd != merged) found = firstLeft(*--mergedEnd);
    Q_ASSERT_MSG(found >= 0, "faceI!=faceStart");
    s = found;
  }
  if (mFate[s] == removedAsDangling) {
    const INDEX start = s;
    do {
      s = Sigma1(mSource.Alpha(s));
      Q_ASSERT_MSG(s != start, "faceI!=faceStart");
    } while (mFate[s] == removedAsDangling);
  }
  if (mFate[s] != alive) {
    const INDEX start = s;
    do {
      s = Sigma2(mSource.Alpha(s));
      Q_ASSERT_MSG(s != start, "faceI!=faceStart");
    } while (mFate[s] != alive);
  }
  return s;
}

QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteFaces(MAP& target) const {
  typedef typename MAP::FACE_RECORD FACE_RECORD;
  target.mFaces.resize(mFaceCount);
  FACE_RECORD* faces = target.mFaces.data();
  // The merged faces by the new index of their survivor, each survivor's in
  // increasing index.
  std::vector<INDEX> first, members;
  GroupByNewIndex(mMergedFaces, mNewFace, mFaceCount, first, members);
  // Every survivor's record is its own, so the faces are split over the
  // threads.
  ForEachMergingPart<CONTROLLER>(mSource.FaceCount(), [&](INDEX begin, INDEX end) {
    INDEX_LIST group;
    for (INDEX f = begin; f < end; ++f) {
      if (mFaceTarget[f] != -1) continue;
      const INDEX j = mNewFace[f];
      FACE_RECORD record;
      record.mData = mSource.GetFaceData(f);
      record.mDart = mSource.GetDartForFace(f);
      const INDEX* merged = members.data() + first[j];
      const INDEX* mergedEnd = members.data() + first[j + 1];
      if (merged != mergedEnd) {
        group.assign(1, f);
        group.insert(group.end(), merged, mergedEnd);
        CONTROLLER::SetSurvivingFaceData(record.mData, group, mSource);
      }
      if (mFate[record.mDart] != alive) record.mDart = FaceStartDart(f, merged, mergedEnd);
      record.mDart = NewDart(record.mDart);
      faces[j] = record;
    }
  });
  target.mBackgroundFaceIndex = mNewFace[mSource.GetBackgroundFace()];
}

QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteRecord(RECORD& change, const bool* kinds, bool optimizeLinks) const {
  auto wanted = [&](int kind) { return kinds == nullptr || kinds[kind]; };
  if (wanted(MAP::dart)) {
    std::vector<INDEX>& v = change.GetIdxChangeVector(MAP::dart);
    const INDEX n = mSource.DartCount();
    v.resize(n);
    for (INDEX d = 0; d < n; ++d) {
      switch (mFate[d]) {
        case alive:
          v[d] = NewDart(d);
          break;
        case contractedPartner:
          v[d] = RECORD::contracted;
          break;
        case contractedSelected:
          v[d] = RECORD::contracting;
          break;
        default:
          v[d] = RECORD::removed;
      }
    }
  }
  if (wanted(MAP::edge)) change.GetIdxChangeVector(MAP::edge) = mNewEdge;
  if (wanted(MAP::vertex)) {
    std::vector<INDEX>& v = change.GetIdxChangeVector(MAP::vertex);
    const INDEX n = mSource.VertexCount();
    v.resize(n);
    for (INDEX i = 0; i < n; ++i) v[i] = mVertexRemoved[i] ? RECORD::removed : mNewVertex[i];
    for (INDEX i : mMergedVertices) v[i] = -2 - (optimizeLinks ? VertexTerminal(i) : mVertexTarget[i]);
  }
  if (wanted(MAP::face)) {
    std::vector<INDEX>& v = change.GetIdxChangeVector(MAP::face);
    v = mNewFace;
    for (INDEX f : mMergedFaces) v[f] = -2 - (optimizeLinks ? FaceTerminal(f) : mFaceTarget[f]);
  }
}

QUARROW_KA_TEMPLATE
bool QUARROW_KA::Run(MAP& target, RECORD* change, const bool* kinds, bool optimizeLinks) {
  if (!mSource.InReducedForm()) return false;
  mPaired = mSource.AlphaPairsDarts();
  if (!MarkKernelRemoval()) return false;
  PruneDanglingEdges();
  ContractChains();
  Number();
  WriteDarts(target);
  WriteEdges(target);
  WriteVertices(target);
  WriteFaces(target);
  target.Restamp();
  target.mAlphaPairsDarts = mPaired || IsDartPairing(target.mAlpha);
  target.mReducedForm = true;
  if (change != nullptr) WriteRecord(*change, kinds, optimizeLinks);
  return true;
}

#undef QUARROW_KA
#undef QUARROW_KA_TEMPLATE

}  // namespace t2map_detail
