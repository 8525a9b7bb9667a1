// Bodies of t2map_detail::CKernelApplication; included by T2Map.h after T2Map.txx.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "2mapLib/T2Walks.h"
#include "common/Parallel.h"
#include "common/SetBits.h"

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

/// Numbers the elements 0 .. n - 1 that keep(i) keeps in index order:
/// out[i] is the count of kept elements before i, or other(i) for the
/// others. Returns the count. With threads, in blocks: each block's count
/// first, then its numbers from the counts of the blocks before it.
template <class KEEP, class OTHER>
INDEX NumberInOrder(INDEX n, const KEEP& keep, const OTHER& other, INDEX* out) {
  const std::int64_t block = kElementGrain * 4;
  const std::int64_t blocks = (static_cast<std::int64_t>(n) + block - 1) / block;
  auto numberBlock = [&](std::int64_t b, INDEX first) {
    const INDEX end = static_cast<INDEX>(std::min<std::int64_t>(n, (b + 1) * block));
    for (INDEX i = static_cast<INDEX>(b * block); i < end; ++i) out[i] = keep(i) ? first++ : other(i);
    return first;
  };
  if (blocks <= 1 || quarrow::ThreadCount() == 1) {
    INDEX count = 0;
    for (std::int64_t b = 0; b < blocks; ++b) count = numberBlock(b, count);
    return count;
  }
  std::vector<INDEX> firsts(static_cast<std::size_t>(blocks) + 1, 0);
  quarrow::ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t b = begin; b < end; ++b) {
      const INDEX last = static_cast<INDEX>(std::min<std::int64_t>(n, (b + 1) * block));
      INDEX count = 0;
      for (INDEX i = static_cast<INDEX>(b * block); i < last; ++i) count += keep(i) ? 1 : 0;
      firsts[b + 1] = count;
    }
  });
  for (std::int64_t b = 0; b < blocks; ++b) firsts[b + 1] += firsts[b];
  quarrow::ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t b = begin; b < end; ++b) numberBlock(b, firsts[b]);
  });
  return firsts[blocks];
}

/// The elements 0 .. n - 1 that keep(i) keeps, in increasing order, into
/// `kept`; with threads, each block's in a list of its own, joined in order.
template <class KEEP>
void CollectInOrder(INDEX n, const KEEP& keep, std::vector<INDEX>& kept) {
  kept.clear();
  const std::int64_t block = kElementGrain * 4;
  const std::int64_t blocks = (static_cast<std::int64_t>(n) + block - 1) / block;
  if (blocks <= 1 || quarrow::ThreadCount() == 1) {
    for (INDEX i = 0; i < n; ++i) {
      if (keep(i)) kept.push_back(i);
    }
    return;
  }
  std::vector<std::vector<INDEX>> parts(static_cast<std::size_t>(blocks));
  quarrow::ParallelFor(blocks, 1, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t b = begin; b < end; ++b) {
      const INDEX last = static_cast<INDEX>(std::min<std::int64_t>(n, (b + 1) * block));
      for (INDEX i = static_cast<INDEX>(b * block); i < last; ++i) {
        if (keep(i)) parts[b].push_back(i);
      }
    }
  });
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  kept.reserve(total);
  for (const auto& part : parts) kept.insert(kept.end(), part.begin(), part.end());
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
INDEX QUARROW_KA::WalkDegree(INDEX v) const {
  INDEX degree = 0;
  const INDEX start = mSource.GetDartForVertex(v);
  INDEX x = start;
  do {
    degree += AliveAfterRemovals(x);
    x = mSource.Sigma(x);
  } while (x != start);
  return degree;
}

QUARROW_KA_TEMPLATE
INDEX& QUARROW_KA::Degree(INDEX v) {
  INDEX& degree = mDegree[v];
  if (degree < 0) {
    degree = WalkDegree(v);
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
  const INDEX faceCount = mSource.FaceCount();
  Q_ASSERT_MSG(selected.size() == static_cast<std::size_t>(dartCount), "kernel.mDartSelected.size()==DartCount()");
  mFate.assign(dartCount, alive);
  mFaceTarget.assign(faceCount, -1);

  // The selected darts in blocks of the dart range, on the threads: each
  // selected dart writes its own edge's fates and its own face's target
  // (a face merges through one selected dart), and notes its edge's two
  // vertices in its block's list.
  struct CBlock {
    std::vector<INDEX> ends;
    std::vector<std::pair<INDEX, INDEX>> degrees;  // (vertex, degree), see below
    INDEX merged = 0;
    bool oneFace = false;
  };
  const std::int64_t blockDarts = kElementGrain * 8;  // even: a paired edge's darts share a block
  const std::int64_t blockCount = (static_cast<std::int64_t>(dartCount) + blockDarts - 1) / blockDarts;
  std::vector<CBlock> blocks(static_cast<std::size_t>(blockCount));
  quarrow::ParallelFor(blockCount, 1, [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t b = first; b < last; ++b) {
      CBlock& block = blocks[b];
      const std::int64_t end = std::min<std::int64_t>(dartCount, (b + 1) * blockDarts);
      quarrow::ForEachSetBit(selected, b * blockDarts, end, [&](std::int64_t at) {
        if (block.oneFace) return;
        const INDEX i = static_cast<INDEX>(at);
        const INDEX a = mSource.Alpha(i);
        mFate[i] = removedByKernel;
        mFate[a] = removedByKernel;
        Q_ASSERT_MSG(!selected[a], "!kernel.mDartSelected[Alpha(i)]");
        const INDEX whatFace = mSource.GetFaceForDart(i);
        const INDEX targetFace = mSource.GetFaceForDart(a);
        if (whatFace == targetFace) {
          block.oneFace = true;
          return;
        }
        mFaceTarget[whatFace] = targetFace;
        ++block.merged;
        block.ends.push_back(mSource.GetVertexForDart(i));
        block.ends.push_back(mSource.GetVertexForDart(a));
      });
    }
  });
  INDEX merged = 0;
  for (const CBlock& block : blocks) {
    if (block.oneFace) return false;
    merged += block.merged;
  }
  mRemovedDarts = 2 * merged;
  if (faceCount - merged < 2) return false;
  // The merged faces in increasing order; as many as selected darts, or a
  // face had two.
  CollectInOrder(faceCount, [&](INDEX f) { return mFaceTarget[f] != -1; }, mMergedFaces);
  Q_ASSERT_MSG(static_cast<INDEX>(mMergedFaces.size()) == merged, "!indexChangeInfo.IsContracted(face, whatFace)");
  // A cycle of merges would leave no survivor.
  bool cycle = false;
  quarrow::ParallelFor(static_cast<std::int64_t>(mMergedFaces.size()), kElementGrain,
                       [&](std::int64_t first, std::int64_t last) {
                         for (std::int64_t k = first; k < last && !cycle; ++k) {
                           INDEX x = mMergedFaces[k];
                           std::size_t steps = 0;
                           while (mFaceTarget[x] != -1) {
                             x = mFaceTarget[x];
                             if (++steps > mMergedFaces.size()) {
                               cycle = true;
                               break;
                             }
                           }
                         }
                       });
  if (cycle) return false;
  // The degrees of the vertices at the removed edges, walked in their
  // blocks on the threads (a vertex in two blocks is walked twice), then
  // taken in the order of the blocks: mTouched lists each vertex where the
  // dart order first meets it.
  mDegree.assign(mSource.VertexCount(), -1);
  if (quarrow::ThreadCount() == 1 || blockCount == 1) {
    for (const CBlock& block : blocks) {
      for (INDEX v : block.ends) Degree(v);
    }
    return true;
  }
  quarrow::ParallelFor(blockCount, 1, [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t b = first; b < last; ++b) {
      for (INDEX v : blocks[b].ends) blocks[b].degrees.emplace_back(v, WalkDegree(v));
    }
  });
  for (const CBlock& block : blocks) {
    for (const auto& known : block.degrees) {
      if (mDegree[known.first] >= 0) continue;
      mDegree[known.first] = known.second;
      mTouched.push_back(known.first);
    }
  }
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
  const INDEX vertexCount = mSource.VertexCount();
  mVertexTarget.assign(vertexCount, -1);
  std::vector<INDEX> candidates;
  CollectInOrder(vertexCount, [&](INDEX v) { return mDegree[v] == 2; }, candidates);
  if (candidates.empty()) return;

  // Each chain is handled from its lowest two-dart vertex, where a scan of
  // the candidates in increasing order meets it first. One thread does just
  // that, marking the chain's edges so that its other vertices pass. Chains
  // share no edge and no inner vertex, so with more threads each candidate
  // walks its chain and handles it when no vertex of it is lower; mFate is
  // then only read, the contractions go to chainFate (read only by the
  // chain's own walk) and reach mFate afterwards. Each vertex that merges
  // is an inner vertex of one chain.
  std::vector<INDEX> merging;  // vertices that got a selected dart
  if (quarrow::ThreadCount() == 1) {
    std::vector<unsigned char> handled(static_cast<std::size_t>(mSource.EdgeCount()), 0);
    INDEX_LIST forwardEdges, edgeIdxList, selections;
    for (INDEX v : candidates) ContractChainOf(v, mFate, &handled, merging, selections, forwardEdges, edgeIdxList);
  } else {
    std::vector<unsigned char> chainFate(mFate.size(), alive);
    const std::int64_t grain = kElementGrain / 4;
    const std::int64_t blockCount = (static_cast<std::int64_t>(candidates.size()) + grain - 1) / grain;
    std::vector<INDEX_LIST> blockMerging(static_cast<std::size_t>(blockCount)), blockSelections(blockMerging.size());
    quarrow::ParallelFor(blockCount, 1, [&](std::int64_t first, std::int64_t last) {
      INDEX_LIST forwardEdges, edgeIdxList;
      for (std::int64_t b = first; b < last; ++b) {
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(candidates.size()), (b + 1) * grain);
        for (std::int64_t k = b * grain; k < end; ++k) {
          ContractChainOf(candidates[k], chainFate, nullptr, blockMerging[b], blockSelections[b], forwardEdges,
                          edgeIdxList);
        }
      }
    });
    for (std::size_t b = 0; b < blockMerging.size(); ++b) {
      for (INDEX d : blockSelections[b]) {
        mFate[d] = contractedSelected;
        mFate[mSource.Alpha(d)] = contractedPartner;
      }
      merging.insert(merging.end(), blockMerging[b].begin(), blockMerging[b].end());
    }
  }

  // A vertex merges into the vertex across its first selected dart, counted
  // from its starting dart. The merging vertices in increasing order, each
  // once: marked by bits and read back in order, which costs less than
  // sorting them.
  {
    std::vector<bool> marked(static_cast<std::size_t>(vertexCount), false);
    for (INDEX v : merging) marked[v] = true;
    merging.clear();
    quarrow::ForEachSetBit(marked, 0, vertexCount, [&](std::int64_t v) { merging.push_back(static_cast<INDEX>(v)); });
  }
  quarrow::ParallelFor(static_cast<std::int64_t>(merging.size()), kElementGrain,
                       [&](std::int64_t first, std::int64_t last) {
                         for (std::int64_t k = first; k < last; ++k) {
                           const INDEX v = merging[k];
                           INDEX x = FirstAliveAfterRemovals(mSource.GetDartForVertex(v));
                           while (mFate[x] != contractedSelected) x = Sigma2(x);
                           mVertexTarget[v] = mSource.GetVertexForDart(mSource.Alpha(x));
                         }
                       });
  mMergedVertices.swap(merging);
}

// The chain through two-dart vertex v, when v is its lowest two-dart
// vertex (with `handled`: when its edges are not handled yet): the edges in
// order from the end that the walk from v's first dart reaches, the
// controller's survivor, and the selection walk from that end.
QUARROW_KA_TEMPLATE
void QUARROW_KA::ContractChainOf(INDEX v, std::vector<unsigned char>& chainFate, std::vector<unsigned char>* handled,
                                 INDEX_LIST& merging, INDEX_LIST& selections, INDEX_LIST& forwardEdges,
                                 INDEX_LIST& edgeIdxList) const {
  auto twoDarts = [&](INDEX d) { return Sigma2(Sigma2(d)) == d; };
  auto edgeOf = [&](INDEX d) { return mSource.GetEdgeForDart(d); };
  // Whether a vertex before v in the chain handles it.
  auto lower = [&](INDEX d) { return handled == nullptr && mSource.GetVertexForDart(d) < v; };
  INDEX d1 = FirstAliveAfterRemovals(mSource.GetDartForVertex(v));
  if (!twoDarts(d1) || (handled != nullptr && (*handled)[edgeOf(d1)])) return;
  Q_ASSERT_MSG(Sigma2(d1) != d1, "mMap.Sigma(d1)!=d1");
  INDEX d2 = Sigma2(d1);

  forwardEdges.clear();
  INDEX x = mSource.Alpha(d1);
  while (twoDarts(x) && x != d2) {
    Q_ASSERT_MSG(Sigma2(x) != x, "mMap.Sigma(d2)!=d2");
    if (lower(x)) return;
    forwardEdges.push_back(edgeOf(x));
    x = mSource.Alpha(Sigma2(x));
  }
  forwardEdges.push_back(edgeOf(x));
  const INDEX endDart = x;
  edgeIdxList.assign(forwardEdges.rbegin(), forwardEdges.rend());
  if (endDart != d2) {
    INDEX y = mSource.Alpha(d2);
    for (;;) {
      if (!twoDarts(y)) {
        edgeIdxList.push_back(edgeOf(y));
        break;
      }
      Q_ASSERT_MSG(Sigma2(y) != y, "mMap.Sigma(d2)!=d2");
      if (lower(y)) return;
      edgeIdxList.push_back(edgeOf(y));
      y = mSource.Alpha(Sigma2(y));
      Q_ASSERT_MSG(y != mSource.Alpha(d2), "d2!=mMap.Alpha(d1)");
    }
  }

  auto addDart = [&](INDEX dartIdx) {
    const INDEX other = mSource.Alpha(dartIdx);
    if (chainFate[other] == contractedSelected) return;
    Q_ASSERT_MSG(mSource.GetVertexForDart(dartIdx) != mSource.GetVertexForDart(other),
                 "mMap.GetVertexForDart(dartIdx)!=mMap.GetVertexForDart(mMap.Alpha(dartIdx))");
    chainFate[dartIdx] = contractedSelected;
    chainFate[other] = contractedPartner;
    selections.push_back(dartIdx);
    merging.push_back(mSource.GetVertexForDart(dartIdx));
  };
  const long survivingEdgeIndex = CONTROLLER::SelectSurvivingEdge(edgeIdxList, mSource);
  Q_ASSERT(survivingEdgeIndex>=0 && survivingEdgeIndex<(long)edgeIdxList.size());
  d1 = endDart;
  d2 = mSource.Alpha(endDart);
  const long size = static_cast<long>(edgeIdxList.size());
  for (long c = 0; c < size; ++c) {
    Q_ASSERT_MSG(Sigma2(d1) != d1, "mMap.Sigma(d1)!=d1");
    Q_ASSERT_MSG(chainFate[d2] != contractedSelected && chainFate[d1] != contractedSelected,
                 "!mDartSelected[d2] && !mDartSelected[d1]");
    Q_ASSERT_MSG(d1 == mSource.Alpha(d2), "d1 == mMap.Alpha(d2)");
    if (c < survivingEdgeIndex) {
      addDart(d2);
    } else if (c > survivingEdgeIndex) {
      addDart(d1);
    }
    if (handled != nullptr) (*handled)[edgeOf(d1)] = 1;
    d1 = Sigma2(d2);
    d2 = mSource.Alpha(d1);
  }
}

// ---------------------------------------------------------------------------
// The new map

// Survivors of every kind numbered in the order of their old indexes.
QUARROW_KA_TEMPLATE
void QUARROW_KA::Number() {
  const INDEX edgeCount = mSource.EdgeCount();
  mNewEdge.resize(edgeCount);
  auto edgeFate = [&](INDEX e) { return mFate[mPaired ? 2 * e : mSource.GetDartForEdge(e)]; };
  mEdgeCount = NumberInOrder(
      edgeCount, [&](INDEX e) { return edgeFate(e) == alive; },
      [&](INDEX e) { return edgeFate(e) <= removedAsDangling ? INDEX(-1) : INDEX(-2); }, mNewEdge.data());
  if (!mPaired) {
    const INDEX dartCount = mSource.DartCount();
    mNewDart.resize(dartCount);
    NumberInOrder(
        dartCount, [&](INDEX d) { return mFate[d] == alive; }, [](INDEX) { return INDEX(-1); }, mNewDart.data());
  }

  const INDEX vertexCount = mSource.VertexCount();
  mVertexRemoved.assign(vertexCount, 0);
  for (INDEX v : mTouched) mVertexRemoved[v] = mDegree[v] == 0;
  // The degrees are not read again: their array takes the new indexes.
  mNewVertex.swap(mDegree);
  std::vector<INDEX>().swap(mDegree);
  mNewVertex.resize(vertexCount);
  mVertexCount = NumberInOrder(
      vertexCount, [&](INDEX v) { return !mVertexRemoved[v] && mVertexTarget[v] == -1; },
      [](INDEX) { return INDEX(-1); }, mNewVertex.data());
  for (INDEX v : mMergedVertices) mNewVertex[v] = mNewVertex[VertexTerminal(v)];

  const INDEX faceCount = mSource.FaceCount();
  mNewFace.resize(faceCount);
  mFaceCount = NumberInOrder(
      faceCount, [&](INDEX f) { return mFaceTarget[f] == -1; }, [](INDEX) { return INDEX(-1); }, mNewFace.data());
  for (INDEX f : mMergedFaces) mNewFace[f] = mNewFace[FaceTerminal(f)];
}

// Every survivor's place is its new index, so each array is written in
// parts that own their slots, on as many threads as the process has.
QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteDarts(MAP& target) const {
  const INDEX dartCount = mPaired ? 2 * mEdgeCount : static_cast<INDEX>(std::count(mFate.begin(), mFate.end(), alive));
  // Every element is written below, so the arrays are sized unfilled. A
  // paired source makes a paired map, which keeps no Alpha and no edge of a
  // dart.
  target.mSigma.resize(dartCount);
  target.mDartVertices.resize(dartCount);
  target.mDartFaces.resize(dartCount);
  INDEX* sigma = target.mSigma.data();
  INDEX* dartVertices = target.mDartVertices.data();
  INDEX* dartFaces = target.mDartFaces.data();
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
          dartVertices[to] = newVertex[source.GetVertexForDart(d)];
          dartFaces[to] = newFace[source.GetFaceForDart(d)];
          INDEX next = source.Sigma(d);
          if (fate[next] != alive) next = Sigma3(d);
          sigma[to] = 2 * newEdge[next >> 1] + (next & 1);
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
            dartVertices[to] = newVertex[vertex];
            dartFaces[to] = newFace[face];
            if (fate[next] != alive) next = Sigma3(d);
            sigma[to] = 2 * newEdge[next >> 1] + (next & 1);
          });
    });
    return;
  }
  target.mDartEdges.resize(dartCount);
  target.mAlpha.resize(dartCount);
  INDEX* dartEdges = target.mDartEdges.data();
  INDEX* alpha = target.mAlpha.data();
  const INDEX* newDart = mNewDart.data();
  quarrow::ParallelFor(mSource.DartCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX d = static_cast<INDEX>(begin); d < end; ++d) {
      if (fate[d] != alive) continue;
      const INDEX to = newDart[d];
      dartEdges[to] = newEdge[source.GetEdgeForDart(d)];
      dartVertices[to] = newVertex[source.GetVertexForDart(d)];
      dartFaces[to] = newFace[source.GetFaceForDart(d)];
      INDEX next = source.Sigma(d);
      if (fate[next] != alive) next = Sigma3(d);
      sigma[to] = newDart[next];
      alpha[to] = newDart[source.Alpha(d)];
    }
  });
}

QUARROW_KA_TEMPLATE
void QUARROW_KA::WriteEdges(MAP& target) const {
  target.mEdgeData.resize(mEdgeCount);
  auto* edgeData = target.mEdgeData.data();
  INDEX* edgeDarts = nullptr;
  if (!mPaired) {
    target.mEdgeDarts.resize(mEdgeCount);
    edgeDarts = target.mEdgeDarts.data();
  }
  const SOURCE& source = mSource;
  const INDEX* newEdge = mNewEdge.data();
  quarrow::ParallelFor(mSource.EdgeCount(), kElementGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX e = static_cast<INDEX>(begin); e < end; ++e) {
      const INDEX ne = newEdge[e];
      if (ne < 0) continue;
      edgeData[ne] = source.GetEdgeData(e);
      if (edgeDarts != nullptr) edgeDarts[ne] = NewDart(source.GetDartForEdge(e));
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
  // increasing index. Vertex data of an empty type has nothing to merge:
  // then no group is made.
  constexpr bool kMergesData = !std::is_empty<decltype(VERTEX_RECORD::mData)>::value;
  std::vector<INDEX> first, members;
  if (kMergesData) GroupByNewIndex(mMergedVertices, mNewVertex, mVertexCount, first, members);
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
      if (kMergesData && first[j] != first[j + 1]) {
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
void QUARROW_KA::WriteRecord(RECORD& change, const bool* kinds, bool optimizeLinks) {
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
  // The numbering is not read again: its vectors become the record's.
  if (wanted(MAP::edge)) change.GetIdxChangeVector(MAP::edge).swap(mNewEdge);
  if (wanted(MAP::vertex)) {
    std::vector<INDEX>& v = change.GetIdxChangeVector(MAP::vertex);
    const INDEX n = mSource.VertexCount();
    v.resize(n);
    for (INDEX i = 0; i < n; ++i) v[i] = mVertexRemoved[i] ? RECORD::removed : mNewVertex[i];
    for (INDEX i : mMergedVertices) v[i] = -2 - (optimizeLinks ? VertexTerminal(i) : mVertexTarget[i]);
  }
  if (wanted(MAP::face)) {
    std::vector<INDEX>& v = change.GetIdxChangeVector(MAP::face);
    v.swap(mNewFace);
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
  target.mAlphaPairsDarts = mPaired;
  target.FindDartPairing();
  target.mReducedForm = true;
  if (change != nullptr) WriteRecord(*change, kinds, optimizeLinks);
  return true;
}

#undef QUARROW_KA
#undef QUARROW_KA_TEMPLATE

}  // namespace t2map_detail
