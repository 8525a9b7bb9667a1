#include "MST/MST_KernelReductionMIS.h"

#include <cstdint>

#include "common/Assert.h"

void MISAddEdgesToContractionKernel(const MAP& map, REMOVAL_KERNEL& kernel, const std::vector<INDEX>& touchedFaces,
                                    const std::vector<INDEX>& touchedFaceIdx,
                                    const std::vector<bool>& edgeMarkedForRemoval, RANDOM_SOURCE random) {
  const INDEX n = static_cast<INDEX>(touchedFaces.size());
  std::vector<std::int32_t> number(n);
  for (INDEX j = 0; j < n; ++j) number[j] = random();
  std::vector<char> active(n, 1);

  for (INDEX fi = 0; fi < n; ++fi) {
    if (!active[fi]) continue;
    const INDEX f = touchedFaces[fi];
    const INDEX start = map.GetDartForFace(f);

    // A local maximum holds no smaller number than any active neighbour
    // across a marked edge.
    bool localMaximum = true;
    INDEX d = start;
    do {
      if (edgeMarkedForRemoval[map.GetEdgeForDart(d)]) {
        const INDEX face2Idx = touchedFaceIdx[map.GetFaceForDart(map.Alpha(d))];
        Q_ASSERT(face2Idx!=fi);
        if (active[face2Idx] && number[fi] < number[face2Idx]) {
          localMaximum = false;
          break;
        }
      }
      d = map.Phi(d);
    } while (d != start);
    if (!localMaximum) continue;

    // The maximum absorbs every active neighbour through the first marked
    // edge met, selected on the neighbour's side.
    d = start;
    do {
      if (edgeMarkedForRemoval[map.GetEdgeForDart(d)]) {
        const INDEX face2Idx = touchedFaceIdx[map.GetFaceForDart(map.Alpha(d))];
        Q_ASSERT(face2Idx!=fi);
        if (active[face2Idx]) {
          active[face2Idx] = false;
          kernel.AddDart(map.Alpha(d));
        }
      }
      d = map.Phi(d);
    } while (d != start);
  }
}
