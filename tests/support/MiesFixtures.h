#ifndef QUARROW_TESTS_SUPPORT_MIESFIXTURES_H
#define QUARROW_TESTS_SUPPORT_MIESFIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_RegionData.h"
#include "support/ScriptedRandom.h"

namespace testsupport {

/// A pyramid whose level 0 is the base level of a grey image of `height` rows
/// by `width` columns (all pixels 0 unless given), tracking faces and edges.
///
/// Numbering of a 2 by w image (faces in the cells, edge indexes on the
/// borders between pixels; every outer border is one edge to the background,
/// face 1, which is not drawn). For w = 3:
///
///     +-----+-----+-----+
///     |  0  9  2 11  3  |      top row:    face 0, then 2 .. w
///     +--3--+--4--+--5--+      (0,j)-(1,j): edge w + j
///     |  4 10  5 12  6  |      bottom row: faces w+1 .. 2w
///     +-----+-----+-----+      (i,j)-(i,j+1): edge 3w + 2j + i
///
/// A pixel's starting dart is the east dart of its top edge, so a top-row
/// pixel starts on its background edge and a bottom-row pixel starts on the
/// edge to the pixel above it. The dart of an edge between side-by-side
/// pixels lies in the left pixel, that of an edge between pixels one above
/// the other in the lower pixel.
class BaseLevelPyramid {
 public:
  BaseLevelPyramid(long width, long height, const std::vector<unsigned char>& pixels = {}) {
    pyramid.Reset(true, false, true, false, false);
    std::vector<unsigned char> grey(pixels);
    grey.resize(static_cast<std::size_t>(width * height), 0);
    long gridHeight = 0, gridWidth = 0;
    const bool built = InitPyramidFromImage(pyramid, width, height, 1, grey.data(), gridHeight, gridWidth);
    EXPECT_TRUE(built);
  }

  /// Copies the top map as a new level, with an identity index change record.
  MAP& NewLevel() {
    MAP* map = new MAP(&pyramid.GetTopMap(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
    pyramid.AddLevel(map);
    return *map;
  }

  /// The groups of base faces that share one face of the top level, each in
  /// increasing order, groups ordered by their first face; singletons left out.
  std::vector<std::vector<INDEX>> MergedBaseFaces() const {
    std::vector<INDEX> change;
    pyramid.GetLevelToLevelIndexChange(MAP::face, 0, pyramid.LevelCount() - 1, change);
    std::map<INDEX, std::vector<INDEX>> byTopFace;
    for (INDEX f = 0; f < static_cast<INDEX>(change.size()); ++f) byTopFace[change[f]].push_back(f);
    std::vector<std::vector<INDEX>> groups;
    for (const auto& entry : byTopFace) {
      if (entry.second.size() > 1) groups.push_back(entry.second);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
  }

  PYRAMID pyramid;
};

/// The faces of an edge: first the face of its starting dart, then the face across.
inline std::vector<INDEX> FacesOfEdge(const MAP& map, INDEX e) {
  const INDEX d = map.GetDartForEdge(e);
  return {map.GetFaceForDart(d), map.GetFaceForDart(map.Alpha(d))};
}

/// Marks exactly the listed edges.
inline std::vector<bool> MarkEdges(const MAP& map, std::initializer_list<INDEX> edges) {
  std::vector<bool> marks(map.EdgeCount(), false);
  for (INDEX e : edges) marks[e] = true;
  return marks;
}

/// The faces that marked edges touch, in increasing order, and every face's
/// position among them or -1.
inline void TouchedFaces(const MAP& map, const std::vector<bool>& marks, std::vector<INDEX>& touchedFaces,
                         std::vector<INDEX>& touchedFaceIdx) {
  std::vector<bool> touched(map.FaceCount(), false);
  for (INDEX e = 0; e < map.EdgeCount(); ++e) {
    if (!marks[e]) continue;
    for (INDEX f : FacesOfEdge(map, e)) touched[f] = true;
  }
  touchedFaces.clear();
  touchedFaceIdx.assign(map.FaceCount(), -1);
  for (INDEX f = 0; f < map.FaceCount(); ++f) {
    if (!touched[f]) continue;
    touchedFaceIdx[f] = static_cast<INDEX>(touchedFaces.size());
    touchedFaces.push_back(f);
  }
}

/// The selected darts of a kernel, in increasing order.
inline std::vector<INDEX> SelectedDarts(const REMOVAL_KERNEL& kernel) {
  std::vector<INDEX> darts;
  for (INDEX d = 0; d < static_cast<INDEX>(kernel.mDartSelected.size()); ++d) {
    if (kernel.mDartSelected[d]) darts.push_back(d);
  }
  return darts;
}

/// Applies a kernel to its own map the way the stepwise contraction does,
/// with the kernel published for the merge rule while it runs.
inline void ApplyKernelToItsMap(MAP& map, const REMOVAL_KERNEL& kernel) {
  pCurrentKernel = &kernel;
  map.ApplyKernel(kernel);
  pCurrentKernel = nullptr;
}

}  // namespace testsupport

#endif
