// Bodies of T2Map; included by T2Map.h.

#include <utility>

#include "2mapLib/T2Kernel.h"

#define QUARROW_T2MAP_TEMPLATE template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
#define QUARROW_T2MAP T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA>

// ---------------------------------------------------------------------------
// Construction and assignment

// Empty map, or a copy of source with an optional fresh identity record.
QUARROW_T2MAP_TEMPLATE
QUARROW_T2MAP::T2Map(const T2Map* source, bool createIndexChangeInfo, const bool* trackFor, bool keepLinkChains)
    : mBackgroundFaceIndex(-1), mKeepLinkChains(keepLinkChains) {
  if (source == nullptr) return;
  *this = *source;
  if (createIndexChangeInfo) {
    mContractionIndexChangeInfo.reset(new CContractionIndexChangeInfo(*this, trackFor));
  }
}

// Content copy; the target's record is dropped, the source's never copied.
QUARROW_T2MAP_TEMPLATE
QUARROW_T2MAP& QUARROW_T2MAP::operator=(const T2Map& source) {
  Restamp();
  if (this != &source) {
    mSigma = source.mSigma;
    mAlpha = source.mAlpha;
    mDartEdges = source.mDartEdges;
    mDartVertices = source.mDartVertices;
    mDartFaces = source.mDartFaces;
    mEdgeData = source.mEdgeData;
    mEdgeDarts = source.mEdgeDarts;
    mAlphaPairsDarts = source.mAlphaPairsDarts;
    mReducedForm = source.mReducedForm;
    mVertices = source.mVertices;
    mFaces = source.mFaces;
    mBackgroundFaceIndex = source.mBackgroundFaceIndex;
  }
  mContractionIndexChangeInfo.reset();
  return *this;
}

// Everything but the vertex permutation and the vertices stays.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ReleaseVertices() {
  mReducedForm = false;
  PERMUTATION_ARRAY().swap(mSigma);
  INDEX_ARRAY().swap(mDartVertices);
  std::vector<VERTEX_RECORD>().swap(mVertices);
}

// Only the regions stay.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ReduceToRegions() {
  PERMUTATION_ARRAY().swap(mSigma);
  PERMUTATION_ARRAY().swap(mAlpha);
  INDEX_ARRAY().swap(mDartEdges);
  INDEX_ARRAY().swap(mDartVertices);
  INDEX_ARRAY().swap(mDartFaces);
  EDGE_DATA_ARRAY().swap(mEdgeData);
  INDEX_ARRAY().swap(mEdgeDarts);
  mAlphaPairsDarts = false;
  mReducedForm = false;
  std::vector<VERTEX_RECORD>().swap(mVertices);
  if (mContractionIndexChangeInfo) {
    std::vector<INDEX>().swap(mContractionIndexChangeInfo->GetIdxChangeVector(dart));
    std::vector<INDEX>().swap(mContractionIndexChangeInfo->GetIdxChangeVector(edge));
    std::vector<INDEX>().swap(mContractionIndexChangeInfo->GetIdxChangeVector(vertex));
  }
}

// Nothing stays.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::Release() {
  ReduceToRegions();
  std::vector<FACE_RECORD>().swap(mFaces);
  mBackgroundFaceIndex = -1;
  mContractionIndexChangeInfo.reset();
}

// ---------------------------------------------------------------------------
// Cycle numbering and grid construction

// Cycles of the permutation in the order of their smallest dart.
QUARROW_T2MAP_TEMPLATE
template <class CYCLE, class DART>
INDEX QUARROW_T2MAP::ForEachCycleAndDart(INDEX (T2Map::*permutation)(INDEX) const, const CYCLE& cycle,
                                         const DART& dart) const {
  const INDEX n = static_cast<INDEX>(mSigma.size());
  std::vector<char> visited(n, 0);
  INDEX count = 0;
  for (INDEX d = 0; d < n; ++d) {
    if (visited[d]) continue;
    cycle(count, d);
    INDEX x = d;
    do {
      visited[x] = true;
      dart(x, count);
      x = (this->*permutation)(x);
    } while (x != d);
    ++count;
  }
  return count;
}

// Grid of m rows by n columns of points, corners contracted, background around.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CreateGrid(long m, long n, bool invertSigma) {
  Restamp();
  Q_ASSERT(m>=3 && n>=3);
  // Dart numbers of the full grid, in 64 bits while they are computed.
  const long long M = m, Nc = n;
  const long long H = 2 * (Nc - 1) * M;
  const long long N = H + 2 * (M - 1) * Nc;
  Q_ASSERT_MSG(N - 8 <= 2147483647LL, "DartCount fits a signed 32-bit index");
  mDartEdges.clear();
  mDartVertices.clear();
  mDartFaces.clear();
  mEdgeDarts.clear();
  std::vector<INDEX> sigma(static_cast<std::size_t>(N));
  std::vector<INDEX> alpha(static_cast<std::size_t>(N));

  // Horizontal edges: dart h at (r, c) points east, h + 1 at (r, c + 1) west.
  for (long long r = 0; r < M; ++r) {
    for (long long c = 0; c + 1 < Nc; ++c) {
      const long long h = 2 * ((Nc - 1) * r + c);
      long long east, west;
      if (r > 0) east = H + 2 * (M - 1) * c + 2 * r - 1;
      else if (c > 0) east = 2 * c - 1;
      else east = H;
      if (r < M - 1) west = H + 2 * (M - 1) * (c + 1) + 2 * r;
      else if (c + 1 < Nc - 1) west = h + 2;
      else west = H + 2 * (M - 1) * (Nc - 1) + 2 * M - 3;
      sigma[h] = static_cast<INDEX>(east);
      sigma[h + 1] = static_cast<INDEX>(west);
    }
  }
  // Vertical edges: dart v at (r, c) points south, v + 1 at (r + 1, c) north.
  for (long long c = 0; c < Nc; ++c) {
    for (long long r = 0; r + 1 < M; ++r) {
      const long long v = H + 2 * ((M - 1) * c + r);
      long long south, north;
      if (c < Nc - 1) south = 2 * (Nc - 1) * r + 2 * c;
      else if (r > 0) south = v - 1;
      else south = 2 * Nc - 3;
      if (c > 0) north = 2 * (Nc - 1) * (r + 1) + 2 * c - 1;
      else if (r + 1 < M - 1) north = v + 2;
      else north = 2 * (Nc - 1) * (M - 1);
      sigma[v] = static_cast<INDEX>(south);
      sigma[v + 1] = static_cast<INDEX>(north);
    }
  }
  for (long long k = 0; k < N; k += 2) {
    alpha[k] = static_cast<INDEX>(k + 1);
    alpha[k + 1] = static_cast<INDEX>(k);
  }

  // Corner contractions: the vertical edge at each end of the two side columns.
  std::vector<INDEX> inverse(static_cast<std::size_t>(N));
  for (long long d = 0; d < N; ++d) inverse[sigma[d]] = static_cast<INDEX>(d);
  std::vector<INDEX> renumber(static_cast<std::size_t>(N), 0);
  const long long V = H + 2 * (M - 1) * (Nc - 1);
  const long long southDarts[4] = {H, 2 * M * Nc - 4, V, V + 2 * M - 4};
  for (long long s : southDarts) {
    const INDEX t = alpha[s];
    const INDEX p = inverse[s];
    const INDEX q = inverse[t];
    const INDEX afterS = sigma[s];
    const INDEX afterT = sigma[t];
    sigma[p] = afterT;
    inverse[afterT] = p;
    sigma[q] = afterS;
    inverse[afterS] = q;
    renumber[s] = -1;
    renumber[t] = -1;
  }

  // Renumbering of the kept darts.
  INDEX next = 0;
  for (long long d = 0; d < N; ++d) {
    if (renumber[d] != -1) renumber[d] = next++;
  }
  mSigma.assign(next, 0);
  mAlpha.assign(next, 0);
  for (long long d = 0; d < N; ++d) {
    if (renumber[d] == -1) continue;
    mSigma[renumber[d]] = renumber[sigma[d]];
    mAlpha[renumber[d]] = renumber[alpha[d]];
  }
  mAlphaPairsDarts = t2map_detail::IsDartPairing(mAlpha);
  if (invertSigma) {
    PERMUTATION_ARRAY inverted(next);
    for (INDEX d = 0; d < next; ++d) inverted[mSigma[d]] = d;
    mSigma.swap(inverted);
  }

  // The cycle counts of a grid are known: 2mn - m - n - 4 edges, mn - 4
  // vertices and (m-1)(n-1) + 1 faces. Edge k is darts 2k and 2k + 1; the
  // walks number the vertices and faces.
  Q_ASSERT(mAlphaPairsDarts);
  PERMUTATION_ARRAY().swap(mAlpha);
  mDartEdges.clear();
  mEdgeDarts.clear();
  mEdgeData.assign(static_cast<std::size_t>(2 * M * Nc - M - Nc - 4), EDGE_DATA{});
  mDartVertices.resize(next);
  mDartFaces.resize(next);
  mVertices.assign(static_cast<std::size_t>(M * Nc - 4), VERTEX_RECORD{});
  ForEachCycleAndDart(
      &T2Map::Sigma, [this](INDEX v, INDEX start) { mVertices[v].mDart = start; },
      [this](INDEX d, INDEX v) { mDartVertices[d] = v; });
  mFaces.assign(static_cast<std::size_t>((M - 1) * (Nc - 1) + 1), FACE_RECORD{});
  ForEachCycleAndDart(
      &T2Map::Phi, [this](INDEX f, INDEX start) { mFaces[f].mDart = start; },
      [this](INDEX d, INDEX f) { mDartFaces[d] = f; });

  mBackgroundFaceIndex = invertSigma ? 0 : 1;
  // Every vertex of the grid has three darts or more, and the grid is connected.
  mReducedForm = true;
}

// ---------------------------------------------------------------------------
// Kernel application

// Three passes with the composed change added to the map's own record: in
// one build where the map is in reduced form, pass by pass otherwise. Only
// the kinds that the own record tracks are composed after the first pass;
// the others would be dropped by the final addition anyway.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ApplyKernel(const REMOVAL_KERNEL& kernel) {
  Q_ASSERT(&kernel.mMap==this);
  Restamp();
  bool keep[4] = {false, false, false, false};
  if (mContractionIndexChangeInfo) {
    for (int k = dart; k <= face; ++k) {
      keep[k] = !mContractionIndexChangeInfo->GetIdxChangeVector(static_cast<ELEMENT_TYPE>(k)).empty();
    }
  }
  const bool none[4] = {false, false, false, false};
  CContractionIndexChangeInfo change(*this, none);
  T2Map next;
  t2map_detail::CKernelApplication<T2Map> application(*this, kernel.mDartSelected);
  if (application.Run(next, &change, keep, false)) {
    TakeContent(next);
  } else {
    CContractionIndexChangeInfo passes(*this, nullptr);
    ApplyKernelPasses(kernel, passes, keep);
    for (int k = dart; k <= face; ++k) {
      if (keep[k]) change.GetIdxChangeVector(static_cast<ELEMENT_TYPE>(k)).swap(
          passes.GetIdxChangeVector(static_cast<ELEMENT_TYPE>(k)));
    }
  }
  if (mContractionIndexChangeInfo) {
    *mContractionIndexChangeInfo += change;
    if (!mKeepLinkChains) mContractionIndexChangeInfo->OptimizeLinks();
  }
}

QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ApplyKernel(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo) {
  Q_ASSERT(&kernel.mMap==this);
  Restamp();
  T2Map next;
  t2map_detail::CKernelApplication<T2Map> application(*this, kernel.mDartSelected);
  if (application.Run(next, &indexChangeInfo, nullptr, false)) {
    TakeContent(next);
    return;
  }
  ApplyKernelPasses(kernel, indexChangeInfo, nullptr);
}

// The content of a map built from this one; the record and mKeepLinkChains stay.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::TakeContent(T2Map& next) {
  Restamp();
  mSigma.swap(next.mSigma);
  mAlpha.swap(next.mAlpha);
  mDartEdges.swap(next.mDartEdges);
  mDartVertices.swap(next.mDartVertices);
  mDartFaces.swap(next.mDartFaces);
  mEdgeData.swap(next.mEdgeData);
  mEdgeDarts.swap(next.mEdgeDarts);
  mVertices.swap(next.mVertices);
  mFaces.swap(next.mFaces);
  mBackgroundFaceIndex = next.mBackgroundFaceIndex;
  mAlphaPairsDarts = next.mAlphaPairsDarts;
  mReducedForm = next.mReducedForm;
}

// Removal, then dangling edges, then chains of two-dart vertices. A pass
// whose kernel selects nothing keeps every index, so it is left out: its
// compaction would rebuild the same map and its record would be the identity.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ApplyKernelPasses(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo,
                                      const bool* composeKinds) {
  DoApplyRemovalKernel(kernel, indexChangeInfo);
  ApplyCleanupPasses(indexChangeInfo, composeKinds);
}

// The dangling-edge pass and the two-dart-vertex pass, composed into the
// record of the removal that came before.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::ApplyCleanupPasses(CContractionIndexChangeInfo& indexChangeInfo, const bool* composeKinds) {
  if (composeKinds != nullptr) {
    for (int k = dart; k <= face; ++k) {
      if (!composeKinds[k]) std::vector<INDEX>().swap(indexChangeInfo.GetIdxChangeVector(static_cast<ELEMENT_TYPE>(k)));
    }
  }
  // A dangling tree ends in a vertex of one dart; without such a vertex the
  // dangling-edge kernel would select nothing.
  bool anyLeaf = false;
  const INDEX vertexCount = VertexCount();
  for (INDEX v = 0; v < vertexCount && !anyLeaf; ++v) {
    const INDEX d = GetDartForVertex(v);
    anyLeaf = Sigma(d) == d;
  }
  if (anyLeaf) {
    REMOVAL_KERNEL hanging(*this);
    hanging.AddHangingEdges();
    if (t2map_detail::AnySelected(hanging.mDartSelected)) {
      CContractionIndexChangeInfo change(*this, nullptr);
      DoApplyRemovalKernel(hanging, change);
      indexChangeInfo += change;
    }
  }
  {
    CONTRACTION_KERNEL chains(*this);
    chains.AddSigma2Cycles();
    if (t2map_detail::AnySelected(chains.mDartSelected)) {
      CContractionIndexChangeInfo change(*this, nullptr);
      DoApplyContractionKernel(chains, change);
      indexChangeInfo += change;
    }
  }
}

// Removal pass: selected edges go, the face of each selected dart merges
// into the face across its edge.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::DoApplyRemovalKernel(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo) {
  Q_ASSERT(&kernel.mMap==this);
  MarkRemoval(kernel, indexChangeInfo);
  CompactInPlace(indexChangeInfo);
}

// The marks of a removal pass in a fresh record, compacted.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::MarkRemoval(const REMOVAL_KERNEL& kernel, CContractionIndexChangeInfo& indexChangeInfo) const {
  Q_ASSERT_MSG(kernel.mDartSelected.size() == static_cast<std::size_t>(DartCount()),
               "kernel.mDartSelected.size()==DartCount()");
  const std::vector<bool>& selected = kernel.mDartSelected;
  std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  std::vector<INDEX>& edgeChange = indexChangeInfo.GetIdxChangeVector(edge);
  std::vector<INDEX>& vertexChange = indexChangeInfo.GetIdxChangeVector(vertex);

  const INDEX dartCount = DartCount();
  for (INDEX i = 0; i < dartCount; ++i) {
    if (!selected[i]) continue;
    dartChange[i] = CContractionIndexChangeInfo::removed;
    dartChange[Alpha(i)] = CContractionIndexChangeInfo::removed;
    Q_ASSERT(!kernel.mDartSelected[Alpha(i)]);
    const INDEX whatFace = GetFaceForDart(i);
    const INDEX targetFace = GetFaceForDart(Alpha(i));
    if (whatFace != targetFace) {
      Q_ASSERT(!indexChangeInfo.IsContracted(face, whatFace));
      indexChangeInfo.ContractedTo(face, whatFace, targetFace);
    }
  }
  const INDEX edgeCount = EdgeCount();
  for (INDEX e = 0; e < edgeCount; ++e) {
    const INDEX d = GetDartForEdge(e);
    if (selected[d] || selected[Alpha(d)]) edgeChange[e] = CContractionIndexChangeInfo::removed;
  }
  const INDEX vertexCount = VertexCount();
  for (INDEX v = 0; v < vertexCount; ++v) {
    const INDEX d = GetDartForVertex(v);
    if (dartChange[d] != CContractionIndexChangeInfo::removed) continue;
    bool allRemoved = true;
    for (INDEX x = Sigma(d); x != d; x = Sigma(x)) {
      if (dartChange[x] != CContractionIndexChangeInfo::removed) {
        allRemoved = false;
        break;
      }
    }
    if (allRemoved) vertexChange[v] = CContractionIndexChangeInfo::removed;
  }
  indexChangeInfo.CompactIndexes();
}

// The next level of `source` without copying it first: in one build where
// source is in reduced form, otherwise the removal pass from source and the
// cleanup passes on this map.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitFromKernelApplication(const T2Map& source, const REMOVAL_KERNEL& kernel,
                                              const bool* trackFor) {
  Restamp();
  Q_ASSERT(&kernel.mMap==&source);
  Q_ASSERT_MSG(mSigma.empty() && !mContractionIndexChangeInfo, "InitFromKernelApplication on an empty map");
  const bool none[4] = {false, false, false, false};
  std::unique_ptr<CContractionIndexChangeInfo> change(new CContractionIndexChangeInfo(source, none));
  t2map_detail::CKernelApplication<T2Map> application(source, kernel.mDartSelected);
  if (application.Run(*this, change.get(), trackFor, !mKeepLinkChains)) {
    mContractionIndexChangeInfo = std::move(change);
    return;
  }
  InitFromKernelRemoval(source, kernel, trackFor);
  FinishKernelApplication();
}

// The removal pass from source. A copy of source would start with the
// identity record, and the identity composed with a change is that change:
// so the change itself, for the tracked kinds, becomes this map's record.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitFromKernelRemoval(const T2Map& source, const REMOVAL_KERNEL& kernel, const bool* trackFor) {
  Restamp();
  Q_ASSERT(&kernel.mMap==&source);
  Q_ASSERT_MSG(mSigma.empty() && !mContractionIndexChangeInfo, "InitFromKernelApplication on an empty map");
  mContractionIndexChangeInfo.reset(new CContractionIndexChangeInfo(source, nullptr));
  CContractionIndexChangeInfo& change = *mContractionIndexChangeInfo;
  source.MarkRemoval(kernel, change);
  InitFromCompacting(source, change);
  for (int k = dart; k <= face; ++k) {
    if (trackFor != nullptr && !trackFor[k]) {
      std::vector<INDEX>().swap(change.GetIdxChangeVector(static_cast<ELEMENT_TYPE>(k)));
    }
  }
}

// The cleanup passes after InitFromKernelRemoval.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::FinishKernelApplication() {
  Restamp();
  Q_ASSERT(mContractionIndexChangeInfo);
  ApplyCleanupPasses(*mContractionIndexChangeInfo, nullptr);
  if (!mKeepLinkChains) mContractionIndexChangeInfo->OptimizeLinks();
}

// Contraction pass: the vertex of each selected dart merges into the vertex
// across its edge.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::DoApplyContractionKernel(const CONTRACTION_KERNEL& kernel,
                                             CContractionIndexChangeInfo& indexChangeInfo) {
  Q_ASSERT(&kernel.mMap==this);
  Q_ASSERT_MSG(kernel.mDartSelected.size() == static_cast<std::size_t>(DartCount()),
               "kernel.mDartSelected.size()==DartCount()");
  const std::vector<bool>& selected = kernel.mDartSelected;
  const INDEX dartCount = DartCount();
  const INDEX vertexCount = VertexCount();
  {
    // The selected dart of each vertex: none (-1), several (-2) or the one.
    // Most vertices have none, so they are found from the darts in one pass
    // instead of a walk around every vertex.
    std::vector<INDEX> selectedAt(vertexCount, -1);
    for (INDEX i = 0; i < dartCount; ++i) {
      if (!selected[i]) continue;
      indexChangeInfo.Contracting(dart, i);
      indexChangeInfo.Contracted(dart, Alpha(i));
      INDEX& at = selectedAt[GetVertexForDart(i)];
      at = at == -1 ? i : -2;
    }
    // A vertex merges into the vertex across its first selected dart, counted
    // from its starting dart in Sigma order.
    for (INDEX v = 0; v < vertexCount; ++v) {
      INDEX x = selectedAt[v];
      if (x == -1) continue;
      if (x == -2) {
        x = GetDartForVertex(v);
        while (!selected[x]) x = Sigma(x);
      }
      indexChangeInfo.ContractedTo(vertex, v, GetVertexForDart(Alpha(x)));
    }
  }
  const INDEX edgeCount = EdgeCount();
  for (INDEX e = 0; e < edgeCount; ++e) {
    const INDEX d = GetDartForEdge(e);
    if (selected[d] || selected[Alpha(d)]) indexChangeInfo.Contracted(edge, e);
  }
  indexChangeInfo.CompactIndexes();
  CompactInPlace(indexChangeInfo);
}

// The compaction of this map by a compacted record of its own, with the same
// result as InitFromCompacting into a new map and an exchange of contents.
// The darts and edges are compacted where they stand (a survivor's new index
// is never above its old one), after every other step has read them, so that
// the pass holds only one copy of them.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CompactInPlace(CContractionIndexChangeInfo& indexChangeInfo) {
  Restamp();
  mReducedForm = false;
  Q_ASSERT_MSG(static_cast<std::size_t>(DartCount()) == indexChangeInfo.GetIdxChangeVector(dart).size(),
               "srcMap.DartCount()==indexChangeInfo.GetIdxChangeVector(dart).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(EdgeCount()) == indexChangeInfo.GetIdxChangeVector(edge).size(),
               "srcMap.EdgeCount()==indexChangeInfo.GetIdxChangeVector(edge).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(VertexCount()) == indexChangeInfo.GetIdxChangeVector(vertex).size(),
               "srcMap.VertexCount()==indexChangeInfo.GetIdxChangeVector(vertex).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(FaceCount()) == indexChangeInfo.GetIdxChangeVector(face).size(),
               "srcMap.FaceCount()==indexChangeInfo.GetIdxChangeVector(face).size()");
  t2map_detail::CMergeGroups vertexGroups, faceGroups;
  vertexGroups.Build(indexChangeInfo.GetIdxChangeVector(vertex), "i!=j");
  faceGroups.Build(indexChangeInfo.GetIdxChangeVector(face), "j != srcDart.mFaceIdx");
  std::vector<INDEX> inverseDarts;
  indexChangeInfo.CreateInverseVector(dart, inverseDarts);

  // Sigma, vertices and faces into a new map; the face hook may still read
  // every dart, edge and face of this one.
  T2Map next;
  next.InitSigmaFromCompacting(*this, indexChangeInfo, inverseDarts);
  next.DoInitVertices(*this, indexChangeInfo, vertexGroups);
  next.DoInitFaces(*this, indexChangeInfo, faceGroups);

  // Edges keep their data; their starting dart is renumbered. Then the
  // darts and Alpha, which the edges' step reads.
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  std::vector<INDEX> inverseEdges;
  const INDEX edgeCount = indexChangeInfo.CreateInverseVector(edge, inverseEdges);
  for (INDEX j = 0; j < edgeCount; ++j) mEdgeData[j] = mEdgeData[inverseEdges[j]];
  mEdgeData.resize(edgeCount);
  if (!mAlphaPairsDarts) {
    for (INDEX j = 0; j < edgeCount; ++j) mEdgeDarts[j] = dartChange[mEdgeDarts[inverseEdges[j]]];
    mEdgeDarts.resize(edgeCount);
  }
  CompactDarts(*this, indexChangeInfo, vertexGroups, faceGroups, inverseDarts);

  mSigma.swap(next.mSigma);
  mVertices.swap(next.mVertices);
  mFaces.swap(next.mFaces);
  mBackgroundFaceIndex = next.mBackgroundFaceIndex;
  FindDartPairing();
  mDartVertices.shrink_to_fit();
  mDartFaces.shrink_to_fit();
  mEdgeData.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Compaction

// The compacted map of srcMap: survivors renumbered, permutations rewired.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo) {
  Restamp();
  mReducedForm = false;
  Q_ASSERT_MSG(static_cast<std::size_t>(srcMap.DartCount()) == indexChangeInfo.GetIdxChangeVector(dart).size(),
               "srcMap.DartCount()==indexChangeInfo.GetIdxChangeVector(dart).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(srcMap.EdgeCount()) == indexChangeInfo.GetIdxChangeVector(edge).size(),
               "srcMap.EdgeCount()==indexChangeInfo.GetIdxChangeVector(edge).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(srcMap.VertexCount()) == indexChangeInfo.GetIdxChangeVector(vertex).size(),
               "srcMap.VertexCount()==indexChangeInfo.GetIdxChangeVector(vertex).size()");
  Q_ASSERT_MSG(static_cast<std::size_t>(srcMap.FaceCount()) == indexChangeInfo.GetIdxChangeVector(face).size(),
               "srcMap.FaceCount()==indexChangeInfo.GetIdxChangeVector(face).size()");
  // The links of the record are resolved once and shared by the steps.
  t2map_detail::CMergeGroups vertexGroups, faceGroups;
  vertexGroups.Build(indexChangeInfo.GetIdxChangeVector(vertex), "i!=j");
  faceGroups.Build(indexChangeInfo.GetIdxChangeVector(face), "j != srcDart.mFaceIdx");
  std::vector<INDEX> inverseDarts;
  mAlphaPairsDarts = srcMap.mAlphaPairsDarts;
  InitEdgesFromCompacting(srcMap, indexChangeInfo);
  DoInitDartAndAlpha(srcMap, indexChangeInfo, vertexGroups, faceGroups, inverseDarts);
  InitSigmaFromCompacting(srcMap, indexChangeInfo, inverseDarts);
  DoInitVertices(srcMap, indexChangeInfo, vertexGroups);
  DoInitFaces(srcMap, indexChangeInfo, faceGroups);
  FindDartPairing();
}

// Surviving darts with their new edge, vertex and face, and Alpha.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitDartAndAlphaFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo,
                                                    std::vector<INDEX>& inverseDarts) {
  t2map_detail::CMergeGroups vertexGroups, faceGroups;
  vertexGroups.Build(indexChangeInfo.GetIdxChangeVector(vertex), "i!=j");
  faceGroups.Build(indexChangeInfo.GetIdxChangeVector(face), "j != srcDart.mFaceIdx");
  DoInitDartAndAlpha(srcMap, indexChangeInfo, vertexGroups, faceGroups, inverseDarts);
}

QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::DoInitDartAndAlpha(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                                       const t2map_detail::CMergeGroups& vertexGroups,
                                       const t2map_detail::CMergeGroups& faceGroups,
                                       std::vector<INDEX>& inverseDarts) {
  indexChangeInfo.CreateInverseVector(dart, inverseDarts);
  CompactDarts(srcMap, indexChangeInfo, vertexGroups, faceGroups, inverseDarts);
}

// The surviving darts with their new edge, vertex and face, and Alpha, in
// the new numbering. srcMap may be this map itself: a survivor's new index
// is never above its old one, so each entry is read before it is written
// over. A source whose Alpha pairs the darts compacts to a map whose Alpha
// pairs them (edges go whole and keep their order); for the others the
// pairing is looked for afterwards (FindDartPairing).
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CompactDarts(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                                 const t2map_detail::CMergeGroups& vertexGroups,
                                 const t2map_detail::CMergeGroups& faceGroups,
                                 const std::vector<INDEX>& inverseDarts) {
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  const std::vector<INDEX>& edgeChange = indexChangeInfo.GetIdxChangeVector(edge);
  const std::vector<INDEX>& vertexChange = indexChangeInfo.GetIdxChangeVector(vertex);
  const std::vector<INDEX>& faceChange = indexChangeInfo.GetIdxChangeVector(face);
  const INDEX n = static_cast<INDEX>(inverseDarts.size());
  // The new vertex and face of every old one, resolved once per element
  // rather than once per dart: the dart loop then makes one random access
  // per kind instead of two.
  std::vector<INDEX> vertexScratch, faceScratch;
  const std::vector<INDEX>& newVertex = vertexGroups.FinalIndexes(vertexChange, vertexScratch);
  const std::vector<INDEX>& newFace = faceGroups.FinalIndexes(faceChange, faceScratch);
  const bool paired = srcMap.mAlphaPairsDarts;
  if (this != &srcMap) {
    mDartVertices.resize(n);
    mDartFaces.resize(n);
    if (!paired) {
      mDartEdges.resize(n);
      mAlpha.resize(n);
    }
  }
  for (INDEX j = 0; j < n; ++j) {
    const INDEX o = inverseDarts[j];
    const INDEX v = newVertex[srcMap.mDartVertices[o]];
    const INDEX f = newFace[srcMap.mDartFaces[o]];
    if (!paired) {
      const INDEX e = edgeChange[srcMap.mDartEdges[o]];
      const INDEX a = dartChange[srcMap.mAlpha[o]];
      mDartEdges[j] = e;
      mAlpha[j] = a;
    }
    mDartVertices[j] = v;
    mDartFaces[j] = f;
  }
  mDartVertices.resize(n);
  mDartFaces.resize(n);
  if (!paired) {
    mDartEdges.resize(n);
    mAlpha.resize(n);
  }
  mAlphaPairsDarts = paired;
}

// Where Alpha is the pairing 2k <-> 2k + 1, dart d on edge d >> 1 and edge e
// starting at dart 2e, the arrays that say so go.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::FindDartPairing() {
  if (mAlphaPairsDarts) return;
  const INDEX n = static_cast<INDEX>(mAlpha.size());
  bool pairs = n % 2 == 0 && mDartEdges.size() == mAlpha.size() && mEdgeDarts.size() * 2 == mAlpha.size();
  for (INDEX d = 0; d < n && pairs; ++d) pairs = mAlpha[d] == (d ^ 1) && mDartEdges[d] == (d >> 1);
  for (INDEX e = 0; pairs && e < static_cast<INDEX>(mEdgeDarts.size()); ++e) pairs = mEdgeDarts[e] == 2 * e;
  if (!pairs) return;
  mAlphaPairsDarts = true;
  PERMUTATION_ARRAY().swap(mAlpha);
  INDEX_ARRAY().swap(mDartEdges);
  INDEX_ARRAY().swap(mEdgeDarts);
}

// Sigma: cycles joined at contracted edges, gone darts passed over.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitSigmaFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo,
                                             const std::vector<INDEX>& inverseDarts) {
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  const INDEX srcDartCount = srcMap.DartCount();
  bool anyContracting = false;
  for (INDEX i = 0; i < srcDartCount && !anyContracting; ++i) {
    anyContracting = dartChange[i] == CContractionIndexChangeInfo::contracting;
  }
  PERMUTATION_ARRAY S;
  const PERMUTATION_ARRAY* successor = &srcMap.mSigma;
  if (anyContracting) {
    S = srcMap.mSigma;
    std::vector<INDEX> P(srcDartCount);
    for (INDEX d = 0; d < srcDartCount; ++d) P[S[d]] = d;
    for (INDEX i = 0; i < srcDartCount; ++i) {
      if (dartChange[i] != CContractionIndexChangeInfo::contracting) continue;
      const INDEX a = srcMap.Alpha(i);
      const INDEX si = S[i], pi = P[i], sa = S[a], pa = P[a];
      S[pi] = sa;
      P[sa] = pi;
      S[pa] = si;
      P[si] = pa;
    }
    successor = &S;
  }
  const PERMUTATION_ARRAY& next = *successor;
  const INDEX n = static_cast<INDEX>(inverseDarts.size());
  mSigma.resize(n);
  for (INDEX j = 0; j < n; ++j) {
    INDEX x = next[inverseDarts[j]];
    while (dartChange[x] < 0) x = next[x];
    mSigma[j] = dartChange[x];
  }
}

// Surviving edges keep their data; their starting dart is renumbered.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitEdgesFromCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo) {
  std::vector<INDEX> inverse;
  const INDEX n = indexChangeInfo.CreateInverseVector(edge, inverse);
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  mEdgeData.resize(n);
  for (INDEX j = 0; j < n; ++j) mEdgeData[j] = srcMap.mEdgeData[inverse[j]];
  if (srcMap.mAlphaPairsDarts) {
    mEdgeDarts.clear();
    return;
  }
  mEdgeDarts.resize(n);
  for (INDEX j = 0; j < n; ++j) mEdgeDarts[j] = dartChange[srcMap.mEdgeDarts[inverse[j]]];
}

// Surviving vertices: merged data from the controller, a surviving starting dart.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitVerticesFormCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo) {
  t2map_detail::CMergeGroups vertexGroups;
  vertexGroups.Build(indexChangeInfo.GetIdxChangeVector(vertex), "i!=j");
  DoInitVertices(srcMap, indexChangeInfo, vertexGroups);
}

QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::DoInitVertices(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                                   const t2map_detail::CMergeGroups& vertexGroups) {
  std::vector<INDEX> inverse;
  const INDEX n = indexChangeInfo.CreateInverseVector(vertex, inverse);
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  const INDEX srcDartCount = srcMap.DartCount();

  // Hand-over entries: for the partner of every selected dart of a contracted
  // edge, the dart before the selected one around its (merging) vertex.
  std::vector<INDEX> handOver;
  bool anyContracting = false;
  for (INDEX j = 0; j < srcDartCount && !anyContracting; ++j) {
    anyContracting = dartChange[j] == CContractionIndexChangeInfo::contracting;
  }
  if (anyContracting) {
    std::vector<INDEX> P(srcDartCount);
    for (INDEX d = 0; d < srcDartCount; ++d) P[srcMap.mSigma[d]] = d;
    handOver.assign(srcDartCount, -1);
    for (INDEX j = 0; j < srcDartCount; ++j) {
      if (dartChange[j] != CContractionIndexChangeInfo::contracting) continue;
      const INDEX p = P[j];
      handOver[srcMap.Alpha(j)] = p;
      if (handOver[p] == -1) handOver[p] = p;
    }
  }

  mVertices.resize(n);
  INDEX_LIST group;
  const std::size_t stepLimit = 2 * static_cast<std::size_t>(srcDartCount) + 2;
  for (INDEX j = 0; j < n; ++j) {
    const INDEX o = inverse[j];
    if (vertexGroups.HasGroup(o)) {
      vertexGroups.GetGroup(o, group);
      KERNEL_CONTROLLER::SetSurvivingVertexData(mVertices[j].mData, group, srcMap);
    }
    INDEX sigmaDart = srcMap.mVertices[o].mDart;
    std::size_t steps = 0;
    for (;;) {
      Q_ASSERT_MSG(++steps <= stepLimit, "sigmaDart!=-1");
      const INDEX e = dartChange[sigmaDart];
      if (e >= 0) {
        mVertices[j].mDart = e;
        break;
      }
      if (e == CContractionIndexChangeInfo::removed) {
        sigmaDart = srcMap.Sigma(sigmaDart);
        continue;
      }
      Q_ASSERT(indexChangeInfo.GetIdxChangeVector(dart)[sigmaDart]==indexChangeInfo.contracted);
      for (;;) {
        Q_ASSERT_MSG(!handOver.empty() && handOver[sigmaDart] != -1, "sigmaDart!=-1");
        if (handOver[sigmaDart] == sigmaDart) break;
        sigmaDart = handOver[sigmaDart];
        Q_ASSERT_MSG(++steps <= stepLimit, "sigmaDart!=-1");
      }
    }
  }
}

// Surviving faces: merged data from the controller, a surviving starting
// dart, and the background face's new index.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::InitFacesFormCompacting(const T2Map& srcMap, CContractionIndexChangeInfo& indexChangeInfo) {
  t2map_detail::CMergeGroups faceGroups;
  faceGroups.Build(indexChangeInfo.GetIdxChangeVector(face), "i!=j");
  DoInitFaces(srcMap, indexChangeInfo, faceGroups);
}

QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::DoInitFaces(const T2Map& srcMap, const CContractionIndexChangeInfo& indexChangeInfo,
                                const t2map_detail::CMergeGroups& faceGroups) {
  std::vector<INDEX> inverse;
  const INDEX d = indexChangeInfo.CreateInverseVector(face, inverse);
  const std::vector<INDEX>& faceIdxChangeVector = indexChangeInfo.GetIdxChangeVector(face);
  const std::vector<INDEX>& dartChange = indexChangeInfo.GetIdxChangeVector(dart);
  const std::size_t origFaceCount = static_cast<std::size_t>(srcMap.FaceCount());
  Q_ASSERT(faceIdxChangeVector.size() == origFaceCount);

  // Rings of merged faces: the survivor, then the merged faces in decreasing
  // index. A face that merged with nothing is a ring of its own, so the rings
  // are only needed where a starting dart or the background must be found.
  const INDEX faceCount = srcMap.FaceCount();
  std::vector<INDEX> successor;
  auto buildRings = [&]() {
    if (!successor.empty()) return;
    successor.resize(faceCount);
    for (INDEX i = 0; i < faceCount; ++i) successor[i] = i;
    for (INDEX i = 0; i < faceCount; ++i) {
      if (faceIdxChangeVector[i] >= 0) continue;
      std::swap(successor[faceGroups.Terminal(i)], successor[i]);
    }
  };

  mFaces.resize(d);
  INDEX_LIST group;
  for (INDEX j = 0; j < d; ++j) {
    const INDEX o = inverse[j];
    mFaces[j].mData = srcMap.mFaces[o].mData;
    if (faceGroups.HasGroup(o)) {
      faceGroups.GetGroup(o, group);
      KERNEL_CONTROLLER::SetSurvivingFaceData(mFaces[j].mData, group, srcMap);
    }
    const INDEX startDart = srcMap.mFaces[o].mDart;
    if (dartChange[startDart] >= 0) {
      mFaces[j].mDart = dartChange[startDart];
      continue;
    }
    buildRings();
    INDEX faceI = o;
    const INDEX faceStart = o;
    for (;;) {
      const INDEX first = srcMap.mFaces[faceI].mDart;
      INDEX x = first;
      INDEX found = -1;
      do {
        if (dartChange[x] >= 0) {
          found = dartChange[x];
          break;
        }
        x = srcMap.Phi(x);
      } while (x != first);
      if (found >= 0) {
        mFaces[j].mDart = found;
        break;
      }
      faceI = successor[faceI];
      Q_ASSERT(faceI!=faceStart);
    }
  }

  INDEX backgroundIdx = srcMap.mBackgroundFaceIndex;
  if (faceIdxChangeVector[backgroundIdx] < 0) buildRings();
  while (faceIdxChangeVector[backgroundIdx] < 0) {
    backgroundIdx = successor[backgroundIdx];
    Q_ASSERT(backgroundIdx!=srcMap.mBackgroundFaceIndex);
  }
  mBackgroundFaceIndex = faceIdxChangeVector[backgroundIdx];
}

#undef QUARROW_T2MAP
#undef QUARROW_T2MAP_TEMPLATE
