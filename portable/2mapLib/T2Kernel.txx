// Bodies of the kernels and the kernel controller; included by T2Kernel.h.

#define QUARROW_KERNEL_TEMPLATE template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
#define QUARROW_KERNEL_ARGS DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA

// Dangling trees, pruned from their leaves inward.
QUARROW_KERNEL_TEMPLATE
void T2RemovalKernel<QUARROW_KERNEL_ARGS>::AddHangingEdges() {
  const INDEX n = mMap.DartCount();
  const INDEX limit = n - 2;
  const INDEX vertexCount = mMap.VertexCount();
  std::vector<INDEX> dartCount(vertexCount, 0);
  std::vector<INDEX> selectedCount(vertexCount, 0);
  for (INDEX v = 0; v < vertexCount; ++v) {
    const INDEX start = mMap.GetDartForVertex(v);
    INDEX x = start;
    do {
      ++dartCount[v];
      x = mMap.Sigma(x);
    } while (x != start);
  }
  INDEX total = 0;
  for (INDEX i = 0; i < n && total < limit; ++i) {
    const INDEX v = mMap.GetVertexForDart(i);
    if (dartCount[v] - 1 != selectedCount[v] || mDartSelected[i] || mDartSelected[mMap.Alpha(i)]) continue;
    INDEX dartJ = i;
    for (;;) {
      // The one dart of the leaf whose edge is not selected yet.
      INDEX dartK = dartJ;
      while (mDartSelected[dartK] || mDartSelected[mMap.Alpha(dartK)]) {
        dartK = mMap.Sigma(dartK);
        Q_ASSERT(dartJ!=dartK);
      }
      Q_ASSERT_MSG(mMap.GetFaceForDart(dartK) == mMap.GetFaceForDart(mMap.Alpha(dartK)),
                   "mMap.GetFaceForDart(dartJ) == mMap.GetFaceForDart(dartK)");
      AddDart(dartK);
      ++selectedCount[mMap.GetVertexForDart(dartK)];
      const INDEX w = mMap.GetVertexForDart(mMap.Alpha(dartK));
      ++selectedCount[w];
      total += 2;
      if (dartCount[w] - 1 == selectedCount[w] && total < limit) {
        dartJ = mMap.Alpha(dartK);
      } else {
        break;
      }
    }
  }
}

// Chains of two-dart vertices, each reduced to the edge the controller keeps.
QUARROW_KERNEL_TEMPLATE
void T2ContractionKernel<QUARROW_KERNEL_ARGS>::AddSigma2Cycles() {
  typedef T2KernelController<QUARROW_KERNEL_ARGS> CONTROLLER;
  std::vector<char> edgeProcessed(mMap.EdgeCount(), 0);
  INDEX_LIST forwardEdges;  // the forward part of the chain, nearest edge first
  INDEX_LIST edgeIdxList;
  const INDEX vertexCount = mMap.VertexCount();
  for (INDEX v = 0; v < vertexCount; ++v) {
    INDEX d1 = mMap.GetDartForVertex(v);
    if (mMap.Sigma(mMap.Sigma(d1)) != d1 || edgeProcessed[mMap.GetEdgeForDart(d1)]) continue;
    Q_ASSERT(mMap.Sigma(d1)!=d1);
    INDEX d2 = mMap.Sigma(d1);

    // Forward walk from d1's edge to the end vertex (or around a ring to d2).
    forwardEdges.clear();
    INDEX x = mMap.Alpha(d1);
    while (mMap.Sigma(mMap.Sigma(x)) == x && x != d2) {
      Q_ASSERT_MSG(mMap.Sigma(x) != x, "mMap.Sigma(d2)!=d2");
      forwardEdges.push_back(mMap.GetEdgeForDart(x));
      x = mMap.Alpha(mMap.Sigma(x));
    }
    forwardEdges.push_back(mMap.GetEdgeForDart(x));
    const INDEX endDart = x;
    edgeIdxList.assign(forwardEdges.rbegin(), forwardEdges.rend());

    // Backward walk from d2's edge to the other end vertex.
    if (endDart != d2) {
      INDEX y = mMap.Alpha(d2);
      for (;;) {
        if (mMap.Sigma(mMap.Sigma(y)) != y) {
          edgeIdxList.push_back(mMap.GetEdgeForDart(y));
          break;
        }
        Q_ASSERT_MSG(mMap.Sigma(y) != y, "mMap.Sigma(d2)!=d2");
        edgeIdxList.push_back(mMap.GetEdgeForDart(y));
        y = mMap.Alpha(mMap.Sigma(y));
        Q_ASSERT_MSG(y != mMap.Alpha(d2), "d2!=mMap.Alpha(d1)");
      }
    }

    const long survivingEdgeIndex = CONTROLLER::SelectSurvivingEdge(edgeIdxList, mMap);
    Q_ASSERT(survivingEdgeIndex>=0 && survivingEdgeIndex<(long)edgeIdxList.size());

    // Selection walk from the forward end: edges before the survivor contract
    // toward the forward end, edges after it toward the other end.
    d1 = endDart;
    d2 = mMap.Alpha(endDart);
    const long size = static_cast<long>(edgeIdxList.size());
    for (long c = 0; c < size; ++c) {
      Q_ASSERT(mMap.Sigma(d1)!=d1);
      Q_ASSERT(!edgeProcessed[mMap.GetEdgeForDart(d1)]);
      Q_ASSERT(!mDartSelected[d2] && !mDartSelected[d1]);
      Q_ASSERT(d1 == mMap.Alpha(d2));
      if (c < survivingEdgeIndex) {
        AddDart(d2);
      } else if (c > survivingEdgeIndex) {
        AddDart(d1);
      }
      edgeProcessed[mMap.GetEdgeForDart(d1)] = true;
      d1 = mMap.Sigma(d2);
      d2 = mMap.Alpha(d1);
    }
  }
}

// Empty vertex data: nothing to merge beyond the check.
QUARROW_KERNEL_TEMPLATE
void T2KernelControllerBase<QUARROW_KERNEL_ARGS>::SetSurvivingVertexData(VERTEX_DATA&,
                                                                        const INDEX_LIST& contractedVerticesIdxs,
                                                                        const MAP_TYPE&) {
  Q_ASSERT(contractedVerticesIdxs.size()>0);
}

// Lightest edge of the chain; the first one on ties.
QUARROW_KERNEL_TEMPLATE
long T2KernelController<QUARROW_KERNEL_ARGS>::SelectSurvivingEdge(const INDEX_LIST& edgeIdxList, const MAP_TYPE& map) {
  return t2map_detail::LightestEdgePosition(edgeIdxList, map);
}

// Generic face hook: the survivor keeps its own data.
QUARROW_KERNEL_TEMPLATE
void T2KernelController<QUARROW_KERNEL_ARGS>::SetSurvivingFaceData(FACE_DATA&, const INDEX_LIST& contractedFacesIdxs,
                                                                  const MAP_TYPE&) {
  Q_ASSERT(contractedFacesIdxs.size()>0);
}

#undef QUARROW_KERNEL_ARGS
#undef QUARROW_KERNEL_TEMPLATE
