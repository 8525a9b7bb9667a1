/*
 * Picks the edges of a pyramid level whose removal is to merge neighbouring faces, keeping the
 * choice as one bit per edge. Candidate marking sets the bits; the lightest-edge, contrast and
 * fraction filters then only clear some of them, so they can be chained on one vector. The
 * surviving marks can be listed as touched faces with a two-way index, or, once a new top level
 * exists, rewritten in that level's edge numbering. Selection reads a level through the same
 * queries whether it is a map or the base grid.
 */
#include "MST/MST_EdgeSelection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "MST/MST_BaseGrid.h"
#include "MST/MST_MergeRank.h"
#include "common/Assert.h"
#include "common/Parallel.h"
#include "common/SetBits.h"

std::int32_t k = 300;

template <class LEVEL>
void MarkCandidateEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval) {
  const INDEX edgeCount = map.EdgeCount();
  edgeMarkedForRemoval.assign(edgeCount, false);
  for (INDEX e = 0; e < edgeCount; ++e) {
    // An edge with the same face on both sides would join nothing, and infinite weight bars an
    // edge from selection altogether, so neither is ever marked here.
    if (map.GetEdgeData(e) == kInfiniteWeight || !SeparatesTwoFaces(map, e)) continue;
    edgeMarkedForRemoval[e] = true;
  }
}

namespace {

/// Faces per part of the loops over a map's faces.
const std::int64_t kFaceGrain = 1 << 11;

/// The Boruvka step; when `smallRegionChoices` is given, also the edges that
/// faces of fewer than minSize pixels chose.
template <class LEVEL>
void ChooseLightestEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t minSize,
                         std::vector<bool>* smallRegionChoices) {
  const INDEX faceCount = map.FaceCount();
  const INDEX background = map.GetBackgroundFace();
  // Every face's choice is its own, found on its own boundary: the faces are
  // split over the threads, and the choices are then marked in face order.
  std::vector<INDEX> best(faceCount, -1);
  const std::vector<bool>& marked = edgeMarkedForRemoval;
  // The threads only read the marks, and each writes best[f] for its own faces alone, so no
  // locking is needed. Bits are set after the loop because neighbouring entries of a vector<bool>
  // share storage and two faces may choose the same edge.
  quarrow::ParallelFor(faceCount, kFaceGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX f = static_cast<INDEX>(begin); f < end; ++f) {
      if (f == background) continue;
      double bestWeight = kInfiniteWeight;
      INDEX bestEdge = -1;
      ForEachSideOfFace(map, f, [&](INDEX, INDEX e, INDEX across) {
        // The strict comparison keeps the first edge met among equal weights, which makes the
        // choice depend on the walk order of the face and not on the thread split.
        if (across != f && quarrow::IsSet(marked, e) && map.GetEdgeData(e) < bestWeight) {
          bestWeight = map.GetEdgeData(e);
          bestEdge = e;
        }
        return true;
      });
      // A face without a marked edge of finite weight keeps -1 and contributes nothing to the
      // union.
      if (bestWeight != kInfiniteWeight) best[f] = bestEdge;
    }
  });
  // An edge stays when either of its faces chose it. With weights A-B 4, B-C 2, C-D 3 and A-C 6, A
  // picks 4, B and C pick 2 and D picks 3, so only the edge of weight 6 loses its mark.
  std::vector<bool> chosen(edgeMarkedForRemoval.size(), false);
  for (INDEX f = 0; f < faceCount; ++f) {
    const INDEX bestEdge = best[f];
    if (bestEdge < 0) continue;
    chosen[bestEdge] = true;
    // Smallness is tested on the face that made the choice: an edge that merely borders a small
    // face, but was chosen by its large neighbour, is not recorded.
    if (smallRegionChoices && map.GetFaceData(f).mSize < minSize) (*smallRegionChoices)[bestEdge] = true;
  }
  edgeMarkedForRemoval.swap(chosen);
}

}  // namespace

template <class LEVEL>
void BoruvkaFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval) {
  ChooseLightestEdges(map, edgeMarkedForRemoval, 0, nullptr);
}

template <class LEVEL>
void BoruvkaFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t minSize,
                        std::vector<bool>& smallRegionChoices) {
  // Cleared and sized here because the shared step only sets entries.
  smallRegionChoices.assign(edgeMarkedForRemoval.size(), false);
  ChooseLightestEdges(map, edgeMarkedForRemoval, minSize, &smallRegionChoices);
}

namespace {

/// Internal contrast plus the size-dependent allowance K / size (32-bit quotient).
double ContrastThreshold(const FACETYPE& face, std::int32_t allowance) {
  // The division happens in integers before the cast: an allowance of 300 over 7 pixels adds 42,
  // and any face of more than 300 pixels adds 0. The size must not be 0.
  return face.mInternalContrast + static_cast<double>(allowance / face.mSize);
}

}  // namespace

template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval) {
  ContrastFilterEdges(map, edgeMarkedForRemoval, k);
}

template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t allowance) {
  ContrastFilterEdges(map, edgeMarkedForRemoval, allowance, std::vector<bool>());
}

template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t allowance,
                         const std::vector<bool>& exempt) {
  // An empty vector stands for no exemptions; any other size than one entry per edge would make
  // the lookup below read the wrong edge or run past the end.
  Q_ASSERT(exempt.empty() || exempt.size() == edgeMarkedForRemoval.size());
  const bool anyExempt = !exempt.empty();
  const INDEX edgeCount = map.EdgeCount();
  quarrow::ForEachSetBit(edgeMarkedForRemoval, 0, edgeCount, [&](std::int64_t at) {
    const INDEX e = static_cast<INDEX>(at);
    if (anyExempt && exempt[e]) return;
    INDEX face, across;
    FacesOfEdge(map, e, face, across);
    const double a = ContrastThreshold(map.GetFaceData(face), allowance);
    const double b = ContrastThreshold(map.GetFaceData(across), allowance);
    // The stricter of the two faces decides, and equality passes. With an allowance of 300, a face
    // of contrast 10 and 100 pixels allows 13, one of contrast 4 and 50 pixels allows 10, so
    // weight 10 stays and 10.5 goes.
    if (map.GetEdgeData(e) > (a < b ? a : b)) edgeMarkedForRemoval[e] = false;
  });
}

namespace {

/// The merge fraction over the edges' values by `rank` (weights or ranks);
/// returns the threshold, NaN when there is none.
template <class RANK>
double KeepLowestRanks(std::vector<bool>& edgeMarkedForRemoval, double fraction, const std::vector<bool>& exempt,
                       const RANK& rank) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  // Written as a negation so that a NaN fraction also leaves the marks unchanged.
  if (!(fraction < 1.0)) return none;
  Q_ASSERT(fraction > 0.0);
  Q_ASSERT(exempt.empty() || exempt.size() == edgeMarkedForRemoval.size());
  std::vector<double> ranks;
  const INDEX edgeCount = static_cast<INDEX>(edgeMarkedForRemoval.size());
  for (INDEX e = 0; e < edgeCount; ++e) {
    // Exempt edges are ranked too, so they shift the threshold even though they cannot lose their
    // mark to it.
    if (edgeMarkedForRemoval[e]) ranks.push_back(rank(e));
  }
  if (ranks.empty()) return none;
  // With ranks 1, 2, 2, 3, 9 and a fraction of 0.5 the position is floor(0.5 * 4) = 2, the
  // threshold is 2 and three edges stay. A single marked edge gives position 0 and is kept.
  const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(ranks.size() - 1));
  // Only the value at this position is needed, so a partial ordering replaces a full sort. It
  // scrambles the list, which is why the next loop asks for each rank again; `rank` must return
  // the same value both times.
  std::nth_element(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(at), ranks.end());
  const double threshold = ranks[at];
  for (INDEX e = 0; e < edgeCount; ++e) {
    if (edgeMarkedForRemoval[e] && rank(e) > threshold && (exempt.empty() || !exempt[e])) {
      edgeMarkedForRemoval[e] = false;
    }
  }
  return threshold;
}

}  // namespace

template <class LEVEL>
void FractionFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, double fraction,
                         const std::vector<bool>& exempt) {
  KeepLowestRanks(edgeMarkedForRemoval, fraction, exempt, [&](INDEX e) { return map.GetEdgeData(e); });
}

template <class LEVEL>
double FractionFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, double fraction,
                           const std::vector<bool>& exempt, double smallFirst) {
  // Zero bypasses MergeRank, so the returned threshold is then a plain edge weight; otherwise it
  // is on the scale of the ranks.
  if (smallFirst == 0.0)
    return KeepLowestRanks(edgeMarkedForRemoval, fraction, exempt, [&](INDEX e) { return map.GetEdgeData(e); });
  return KeepLowestRanks(edgeMarkedForRemoval, fraction, exempt,
                         [&](INDEX e) { return MergeRank(map, e, smallFirst); });
}

namespace {

/// GetSurvivingEdges from `below`, the level the top was made from, in
/// whatever form the build holds it.
template <class LEVEL>
long CarrySurvivingMarks(const LEVEL& below, const PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval) {
  // The top's own record, read where it is: edges by their new index or
  // fate, faces through their links to the face that holds them.
  const MAP& topMap = pyramid.GetTopMap();
  Q_ASSERT(topMap.GetContractionIndexChangeInfo() != nullptr);
  const std::vector<INDEX>& topmostEdgeIndexChange =
      topMap.GetContractionIndexChangeInfo()->GetIdxChangeVector(MAP::edge);
  const std::vector<INDEX>& faceRecord = topMap.GetContractionIndexChangeInfo()->GetIdxChangeVector(MAP::face);
  auto faceIndexChange = [&](INDEX f) {
    // Values from -1 up are final answers; anything lower is a link, and the entry at the end of
    // its chain holds the answer.
    const INDEX value = faceRecord[f];
    return value >= -1 ? value : faceRecord[t2map_detail::FollowLinks(faceRecord, f, "i!=j")];
  };
  // On entry the marks are numbered by the edges of `below`; after the swap at the end they are
  // numbered, and sized, by the edges of the top level.
  Q_ASSERT(topmostEdgeIndexChange.size()==edgeMarkedForRemoval.size());

  std::vector<bool> carried(topMap.EdgeCount(), false);
  long count = 0;
  const INDEX edgeCount = static_cast<INDEX>(edgeMarkedForRemoval.size());
  quarrow::ForEachSetBit(edgeMarkedForRemoval, 0, edgeCount, [&](std::int64_t at) {
    const INDEX ei = static_cast<INDEX>(at);
    const INDEX t = topmostEdgeIndexChange[ei];
    if (t == MAP::CContractionIndexChangeInfo::removed) return;
    if (t >= 0) {
      const INDEX d = topMap.GetDartForEdge(t);
      // A surviving edge may by now have one region on both sides and is then dropped. The test of
      // `carried` keeps the count right when a contracted edge has already passed its mark to this
      // one.
      if (topMap.GetFaceForDart(d) != topMap.GetFaceForDart(topMap.Alpha(d)) && !carried[t]) {
        carried[t] = true;
        ++count;
      }
      return;
    }
    Q_ASSERT(topmostEdgeIndexChange[ei]==PYRAMID::MAP_TYPE::CContractionIndexChangeInfo::contracted);
    // The edge went in a chain contraction: the chain's surviving edge, the
    // lightest between the same two regions, takes over the mark.
    INDEX face, across;
    // These are face numbers of the lower level and must go through the face record before they
    // can be compared with faces of the top.
    FacesOfEdge(below, ei, face, across);
    const INDEX fa = faceIndexChange(face);
    const INDEX fb = faceIndexChange(across);
    if (fa == fb) return;
    INDEX minEdgeIdx = -1;
    double minEdgeVal = kInfiniteWeight;
    // Two regions can share several separate edges, so the whole boundary of one is walked and the
    // lightest edge leading to the other wins, the first met on ties.
    const INDEX start = topMap.GetDartForFace(fa);
    INDEX x = start;
    do {
      if (topMap.GetFaceForDart(topMap.Alpha(x)) == fb) {
        const INDEX e = topMap.GetEdgeForDart(x);
        const double w = topMap.GetEdgeData(e);
        if (w != kInfiniteWeight && w < minEdgeVal) {
          minEdgeVal = w;
          minEdgeIdx = e;
        }
      }
      x = topMap.Phi(x);
    } while (x != start);
    // Two distinct regions that met across a marked edge must still share one of finite weight;
    // without it the index below would be -1.
    Q_ASSERT(minEdgeIdx!=-1);
    // Equal weights are the usual case; a lighter edge means that two marks of
    // different weights met in one chain, and the regions are still to merge.
    if (!carried[minEdgeIdx]) {
      carried[minEdgeIdx] = true;
      ++count;
    }
  });
  edgeMarkedForRemoval.swap(carried);
  return count;
}

}  // namespace

long GetSurvivingEdges(const PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval) {
  // The top's change record is numbered by the level directly beneath it, so the pyramid needs at
  // least two levels here.
  return CarrySurvivingMarks(pyramid.GetMapAtLevel(pyramid.LevelCount() - 2), pyramid, edgeMarkedForRemoval);
}

long GetSurvivingEdges(const CBaseGrid& base, const PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval) {
  Q_ASSERT(pyramid.LevelCount() == 2);
  return CarrySurvivingMarks(base, pyramid, edgeMarkedForRemoval);
}

template <class LEVEL>
void GetTouchedFacesAndTheirIndexes(const LEVEL& map, const std::vector<bool>& edgeMarkedForRemoval,
                                    std::vector<INDEX>& touchedFaces, std::vector<INDEX>& touchedFaceIdx) {
  // Faces are collected as bits and read back in increasing order.
  std::vector<char> touched(map.FaceCount(), 0);
  const INDEX edgeCount = map.EdgeCount();
  quarrow::ForEachSetBit(edgeMarkedForRemoval, 0, edgeCount, [&](std::int64_t at) {
    INDEX face, across;
    FacesOfEdge(map, static_cast<INDEX>(at), face, across);
    // Marks must come from a selection that excludes edges with one face on both sides and edges
    // of the background.
    Q_ASSERT_MSG(face != across, "map.GetFaceForDart(dart1)!=map.GetFaceForDart(map.Alpha(dart1))");
    touched[face] = true;
    touched[across] = true;
  });
  Q_ASSERT_MSG(!touched[map.GetBackgroundFace()],
               "touchedFaces.find(map.GetBackgroundFace())==touchedFaces.end()");
  touchedFaces.clear();
  touchedFaceIdx.assign(map.FaceCount(), -1);
  const INDEX faceCount = map.FaceCount();
  for (INDEX f = 0; f < faceCount; ++f) {
    if (!touched[f]) continue;
    // The two outputs are inverse to each other: if faces 2 and 5 of 7 are touched, the list is
    // {2, 5}, entry 2 of the index is 0, entry 5 is 1 and the rest are -1.
    touchedFaceIdx[f] = static_cast<INDEX>(touchedFaces.size());
    touchedFaces.push_back(f);
  }
}

// The forms for the two kinds of level a build selects on.
#define QUARROW_SELECTION_FOR(LEVEL)                                                                          \
  template void MarkCandidateEdges(const LEVEL&, std::vector<bool>&);                                         \
  template void BoruvkaFilterEdges(const LEVEL&, std::vector<bool>&);                                         \
  template void BoruvkaFilterEdges(const LEVEL&, std::vector<bool>&, std::int32_t, std::vector<bool>&);       \
  template void ContrastFilterEdges(const LEVEL&, std::vector<bool>&);                                        \
  template void ContrastFilterEdges(const LEVEL&, std::vector<bool>&, std::int32_t);                          \
  template void ContrastFilterEdges(const LEVEL&, std::vector<bool>&, std::int32_t, const std::vector<bool>&); \
  template void FractionFilterEdges(const LEVEL&, std::vector<bool>&, double, const std::vector<bool>&);      \
  template double FractionFilterEdges(const LEVEL&, std::vector<bool>&, double, const std::vector<bool>&,     \
                                      double);                                                                \
  template void GetTouchedFacesAndTheirIndexes(const LEVEL&, const std::vector<bool>&, std::vector<INDEX>&,   \
                                               std::vector<INDEX>&);
// The template bodies are visible only in this source file, so a new kind of level must be
// instantiated here or its callers will not link.
QUARROW_SELECTION_FOR(MAP)
QUARROW_SELECTION_FOR(CBaseGrid)
#undef QUARROW_SELECTION_FOR
