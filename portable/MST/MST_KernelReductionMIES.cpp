#include "MST/MST_KernelReductionMIES.h"

#include "MST/MST_BaseGrid.h"
#include "common/Assert.h"

// Every walk below covers the rest of the face of a dart d: Phi(d),
// Phi(Phi(d)), ... up to but not including d, so the edge of d itself is
// never looked at.

template <class LEVEL, class KERNEL>
void MIESAddEdgesToContractionKernel(const LEVEL& map, KERNEL& kernel, const std::vector<INDEX>& touchedFaces,
                                     const std::vector<INDEX>& touchedFaceIdx,
                                     const std::vector<bool>& edgeMarkedForRemoval, RANDOM_SOURCE random) {
  // One number per marked edge, in edge order, before anything else.
  const INDEX edgeCount = map.EdgeCount();
  std::vector<std::int32_t> edgeAssociatedRandomNumbers(edgeCount);
  for (INDEX e = 0; e < edgeCount; ++e) {
    edgeAssociatedRandomNumbers[e] = edgeMarkedForRemoval[e] ? static_cast<std::int32_t>(random()) : MIES_unmarked;
  }

  std::vector<bool> coveredFaces(touchedFaces.size(), false);
  MIESSelectLocalMaximas(map, edgeAssociatedRandomNumbers, coveredFaces, touchedFaceIdx);
  AssignUntouchedFaces(map, edgeAssociatedRandomNumbers, coveredFaces, touchedFaces);

  // Select every member edge on the side of a face that borders no other
  // member, so that such a face merges into its neighbour and a face with
  // several members survives; when both sides are such faces, the edge's
  // own dart is taken.
  for (INDEX e = 0; e < edgeCount; ++e) {
    if (edgeAssociatedRandomNumbers[e] != MIES_member) continue;
    const INDEX d = map.GetDartForEdge(e);
    if (AnyMemberEdgesExcludingCurrent(map, edgeAssociatedRandomNumbers, d, false)) {
      kernel.AddDart(map.Alpha(d));
    } else {
      kernel.AddDart(d);
    }
  }
}

namespace {

/// Whether any entry is still an undecided random number.
bool AnyUndecided(const std::vector<std::int32_t>& edgeAssociatedRandomNumbers) {
  for (std::int32_t v : edgeAssociatedRandomNumbers) {
    if (v >= 0) return true;
  }
  return false;
}

}  // namespace

template <class LEVEL>
void MIESSelectLocalMaximas(const LEVEL& map, std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                            std::vector<bool>& coveredFaces, const std::vector<INDEX>& touchedFaceIdx) {
  coveredFaces.assign(coveredFaces.size(), false);
  const INDEX edgeCount = map.EdgeCount();

  // Each pass selects at least one edge while undecided ones remain: the
  // largest number of a pass (lowest index on ties) has no greater neighbour.
  while (AnyUndecided(edgeAssociatedRandomNumbers)) {
    for (INDEX ei = 0; ei < edgeCount; ++ei) {
      const std::int32_t v = edgeAssociatedRandomNumbers[ei];
      if (v < 0) continue;

      // The largest undecided number among the neighbours, across both faces.
      INDEX dart1 = map.GetDartForEdge(ei);
      std::int32_t maximum = v;
      for (int side = 0; side < 2; ++side) {
        for (INDEX dart2 = map.Phi(dart1); dart2 != dart1; dart2 = map.Phi(dart2)) {
          const INDEX ei2 = map.GetEdgeForDart(dart2);
          Q_ASSERT_MSG(edgeAssociatedRandomNumbers[ei2] != MIES_member, "edgeAssociatedRandomNumbers[ei2] != MIES_member");
          if (edgeAssociatedRandomNumbers[ei2] >= 0 && edgeAssociatedRandomNumbers[ei2] > maximum) {
            maximum = edgeAssociatedRandomNumbers[ei2];
          }
        }
        dart1 = map.Alpha(dart1);
      }
      Q_ASSERT_MSG(dart1 == map.GetDartForEdge(ei), "dart1 == map.GetDartForEdge(ei)");
      if (v != maximum) continue;

      // A local maximum: select it and exclude its undecided neighbours at once.
      edgeAssociatedRandomNumbers[ei] = MIES_member;
      for (int side = 0; side < 2; ++side) {
        for (INDEX dart2 = map.Phi(dart1); dart2 != dart1; dart2 = map.Phi(dart2)) {
          const INDEX ei2 = map.GetEdgeForDart(dart2);
          Q_ASSERT_MSG(edgeAssociatedRandomNumbers[ei2] != MIES_member, "edgeAssociatedRandomNumbers[ei2] != MIES_member");
          if (edgeAssociatedRandomNumbers[ei2] >= 0) edgeAssociatedRandomNumbers[ei2] = MIES_excluded;
        }
        dart1 = map.Alpha(dart1);
      }
      coveredFaces[touchedFaceIdx[map.GetFaceForDart(dart1)]] = true;
      coveredFaces[touchedFaceIdx[map.GetFaceForDart(map.Alpha(dart1))]] = true;
    }
  }
}

template <class LEVEL>
void AssignUntouchedFaces(const LEVEL& map, std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                          const std::vector<bool>& coveredFaces, const std::vector<INDEX>& touchedFaces) {
  const INDEX n = static_cast<INDEX>(touchedFaces.size());
  for (INDEX i = 0; i < n; ++i) {
    if (coveredFaces[i]) continue;
    // Join the neighbour across the first excluded edge after the face's
    // starting dart; withdraw the neighbour's own selection where keeping it
    // would form a chain of three selected edges.
    const INDEX dart1 = map.GetDartForFace(touchedFaces[i]);
    for (INDEX dart2 = map.Phi(dart1); dart2 != dart1; dart2 = map.Phi(dart2)) {
      const INDEX e = map.GetEdgeForDart(dart2);
      Q_ASSERT_MSG(edgeAssociatedRandomNumbers[e]!=MIES_member,
                   "edgeAssociatedRandomNumbers[map.GetEdgeForDart(dart2)]!=MIES_member");
      if (edgeAssociatedRandomNumbers[e] != MIES_excluded) continue;
      const INDEX r = FindEdgeToRemoveToKeepKernelDiameterBelow3(map, edgeAssociatedRandomNumbers, map.Alpha(dart2));
      if (r != -1) edgeAssociatedRandomNumbers[r] = MIES_excluded;
      edgeAssociatedRandomNumbers[e] = MIES_member;
      break;
    }
  }
}

template <class LEVEL>
INDEX FindEdgeToRemoveToKeepKernelDiameterBelow3(const LEVEL& map, const std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                                                INDEX dart) {
  INDEX removeEdgeMembership = -1;
  for (INDEX y = map.Phi(dart); y != dart; y = map.Phi(y)) {
    const INDEX e = map.GetEdgeForDart(y);
    if (edgeAssociatedRandomNumbers[e] == MIES_member &&
        AnyMemberEdgesExcludingCurrent(map, edgeAssociatedRandomNumbers, map.Alpha(y), true)) {
      Q_ASSERT_MSG(removeEdgeMembership == -1, "removeEdgeMembership == -1");
      removeEdgeMembership = e;
      break;
    }
  }
  return removeEdgeMembership;
}

template <class LEVEL>
bool AnyMemberEdgesExcludingCurrent(const LEVEL& map, const std::vector<std::int32_t>& edgeAssociatedRandomNumbers, INDEX dart,
                                    bool /*flag*/) {
  for (INDEX x = map.Phi(dart); x != dart; x = map.Phi(x)) {
    if (edgeAssociatedRandomNumbers[map.GetEdgeForDart(x)] == MIES_member) return true;
  }
  return false;
}

// The forms for the two kinds of level a build selects on.
#define QUARROW_MIES_FOR(LEVEL, KERNEL)                                                                          \
  template void MIESAddEdgesToContractionKernel(const LEVEL&, KERNEL&, const std::vector<INDEX>&,                \
                                                const std::vector<INDEX>&, const std::vector<bool>&, RANDOM_SOURCE); \
  template void MIESSelectLocalMaximas(const LEVEL&, std::vector<std::int32_t>&, std::vector<bool>&,             \
                                       const std::vector<INDEX>&);                                               \
  template void AssignUntouchedFaces(const LEVEL&, std::vector<std::int32_t>&, const std::vector<bool>&,        \
                                     const std::vector<INDEX>&);                                                 \
  template INDEX FindEdgeToRemoveToKeepKernelDiameterBelow3(const LEVEL&, const std::vector<std::int32_t>&, INDEX); \
  template bool AnyMemberEdgesExcludingCurrent(const LEVEL&, const std::vector<std::int32_t>&, INDEX, bool);
QUARROW_MIES_FOR(MAP, REMOVAL_KERNEL)
QUARROW_MIES_FOR(CBaseGrid, CGridKernel)
#undef QUARROW_MIES_FOR
