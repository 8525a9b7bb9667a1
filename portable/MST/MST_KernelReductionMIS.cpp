/*
 * Chooses which touched faces merge in one contraction step by giving each a random number and
 * letting local maxima absorb their neighbours across marked edges. An absorbed face becomes
 * inactive and can neither absorb nor be absorbed again, so the kernel consists of stars around
 * the maxima. The face list and its index must belong to the same marks.
 */
#include "MST/MST_KernelReductionMIS.h"

#include <cstdint>

#include "MST/MST_BaseGrid.h"
#include "common/Assert.h"
#include "common/SetBits.h"

template <class LEVEL, class KERNEL>
void MISAddEdgesToContractionKernel(const LEVEL& map, KERNEL& kernel, const std::vector<INDEX>& touchedFaces,
                                    const std::vector<INDEX>& touchedFaceIdx,
                                    const std::vector<bool>& edgeMarkedForRemoval, RANDOM_SOURCE random) {
  const INDEX n = static_cast<INDEX>(touchedFaces.size());
  std::vector<std::int32_t> number(n);
  // All numbers are drawn up front, one per touched face in list order, so the use of the random
  // source does not depend on the outcome.
  for (INDEX j = 0; j < n; ++j) number[j] = random();
  std::vector<char> active(n, 1);

  for (INDEX fi = 0; fi < n; ++fi) {
    if (!active[fi]) continue;
    const INDEX f = touchedFaces[fi];

    // A local maximum holds no smaller number than any active neighbour
    // across a marked edge.
    const bool localMaximum = ForEachSideOfFace(map, f, [&](INDEX, INDEX e, INDEX across) {
      if (!quarrow::IsSet(edgeMarkedForRemoval, e)) return true;
      const INDEX face2Idx = touchedFaceIdx[across];
      Q_ASSERT(face2Idx!=fi);
      // Equal numbers do not block, so the tie goes to the face visited first. For a chain
      // numbered 5, 9, 7 the first face fails, the second absorbs both others and the third is
      // skipped.
      return !(active[face2Idx] && number[fi] < number[face2Idx]);
    });
    if (!localMaximum) continue;

    // The maximum absorbs every active neighbour through the first marked
    // edge met, selected on the neighbour's side.
    ForEachSideOfFace(map, f, [&](INDEX d, INDEX e, INDEX across) {
      if (!quarrow::IsSet(edgeMarkedForRemoval, e)) return true;
      const INDEX face2Idx = touchedFaceIdx[across];
      Q_ASSERT(face2Idx!=fi);
      if (active[face2Idx]) {
        // Clearing the flag at once gives a neighbour reached over several marked edges a single
        // dart.
        active[face2Idx] = false;
        kernel.AddDart(map.Alpha(d));
      }
      return true;
    });
  }
}

template void MISAddEdgesToContractionKernel(const MAP&, REMOVAL_KERNEL&, const std::vector<INDEX>&,
                                             const std::vector<INDEX>&, const std::vector<bool>&, RANDOM_SOURCE);
template void MISAddEdgesToContractionKernel(const CBaseGrid&, CGridKernel&, const std::vector<INDEX>&,
                                             const std::vector<INDEX>&, const std::vector<bool>&, RANDOM_SOURCE);
