#ifndef QUARROW_TESTS_SUPPORT_SELECTIONFIXTURES_H
#define QUARROW_TESTS_SUPPORT_SELECTIONFIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_EdgeSelection.h"
#include "MST/MST_RegionData.h"
#include "support/MapChecker.h"
#include "support/ScriptedRandom.h"

// Fixtures for the edge selection and the kernel-size reduction: tiny grey
// images turned into base levels, levels made from them by a hand-chosen
// removal kernel, and a random source whose numbers each test writes itself.
namespace selectionfixtures {

using testsupport::ScriptedRandom;

/// Sets the global k while it lives and puts the old value back afterwards.
class ScopedK {
 public:
  explicit ScopedK(std::int32_t value) : mSaved(k) { k = value; }
  ScopedK(const ScopedK&) = delete;
  ScopedK& operator=(const ScopedK&) = delete;
  ~ScopedK() { k = mSaved; }

 private:
  std::int32_t mSaved;
};

/// Resets the pyramid as the pyramid builder does (faces and edges tracked)
/// and builds level 0 from a grey image, pixels row by row.
inline void BuildGreyBase(PYRAMID& pyramid, long width, long height, const std::vector<unsigned char>& pixels) {
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
  pyramid.Reset(true, false, true, false, false);
  long gridHeight = 0, gridWidth = 0;
  ASSERT_TRUE(InitPyramidFromImage(pyramid, width, height, 1, pixels.data(), gridHeight, gridWidth));
  ASSERT_TRUE(testsupport::MapIsValid(pyramid.GetTopMap()));
}

/// The dart of edge e that lies in face f.
inline INDEX DartInFace(const MAP& map, INDEX e, INDEX f) {
  const INDEX d = map.GetDartForEdge(e);
  if (map.GetFaceForDart(d) == f) return d;
  EXPECT_EQ(map.GetFaceForDart(map.Alpha(d)), f) << "edge " << e << " does not border face " << f;
  return map.Alpha(d);
}

/// A removal kernel edge, selected on the side of `face`, which therefore
/// merges into the face on the other side.
struct KernelEdge {
  INDEX edge;
  INDEX face;
};

/// Adds a level as the stepwise contraction does: a copy of the top map with
/// an index change record, the given kernel edges selected on it, the kernel
/// applied.
inline void AddLevelRemoving(PYRAMID& pyramid, const std::vector<KernelEdge>& edges) {
  MAP* level = new MAP(&pyramid.GetTopMap(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
  pyramid.AddLevel(level);
  REMOVAL_KERNEL kernel(*level);
  for (const KernelEdge& selected : edges) kernel.AddDart(DartInFace(*level, selected.edge, selected.face));
  pCurrentKernel = &kernel;
  level->ApplyKernel(kernel);
  pCurrentKernel = nullptr;
  EXPECT_TRUE(testsupport::MapIsValid(*level));
}

/// Edge marks for a map of `edgeCount` edges with the listed edges set.
inline std::vector<bool> Marks(INDEX edgeCount, const std::vector<INDEX>& set) {
  std::vector<bool> marks(edgeCount, false);
  for (INDEX e : set) marks[e] = true;
  return marks;
}

/// The set marks, as increasing edge indexes.
inline std::vector<INDEX> MarkedEdges(const std::vector<bool>& marks) {
  std::vector<INDEX> edges;
  for (std::size_t e = 0; e < marks.size(); ++e) {
    if (marks[e]) edges.push_back(static_cast<INDEX>(e));
  }
  return edges;
}

/// The element change from level `from` to level `to` of one kind.
inline std::vector<INDEX> Change(const PYRAMID& pyramid, MAP::ELEMENT_TYPE kind, long from, long to) {
  std::vector<INDEX> change;
  pyramid.GetLevelToLevelIndexChange(kind, from, to, change);
  return change;
}

// The 3 by 2 image (w = 3, h = 2): faces in the cells, the indexes of the
// edges between pixels on the borders between them. The outer border is made
// of edges 0, 1, 2 (top) and 6, 7, 8 (bottom) to the background, face 1.
//
//     +----+----+----+
//     |  0  9  2 11  3 |
//     +- 3-+- 4-+- 5-+
//     |  4 10  5 12  6 |
//     +----+----+----+
//
// A pixel's walk from its starting dart visits its top, right, bottom and left
// edge in this order; a corner pixel lacks its outer side edge. So:
//   face 0: 0 9 3      face 2: 1 11 4 9    face 3: 2 5 11
//   face 4: 3 10 6     face 5: 4 12 7 10   face 6: 5 8 12
const long kSmallWidth = 3;
const long kSmallHeight = 2;
const INDEX kSmallEdgeCount = 13;
const std::vector<INDEX> kSmallInnerEdges = {3, 4, 5, 9, 10, 11, 12};

// The 4 by 3 image (w = 4, h = 3), drawn the same way; 27 edges, the outer
// border of 10 edges is not numbered. The walk of the centre face 6 is
// 5 21 9 18.
//
//     +----+----+----+----+
//     |  0 17  2 20  3 23  4 |
//     +- 4-+- 5-+- 6-+- 7-+
//     |  5 18  6 21  7 24  8 |
//     +- 8-+- 9-+-10-+-11-+
//     |  9 19 10 22 11 25 12 |
//     +----+----+----+----+
const long kWideWidth = 4;
const long kWideHeight = 3;
const INDEX kWideEdgeCount = 27;

/// Grey values of the 4 by 3 image: 0 everywhere, 100 at the centre pixel
/// (1, 1), and `rightOfCentre` at pixel (1, 2).
inline std::vector<unsigned char> WidePixels(unsigned char rightOfCentre) {
  std::vector<unsigned char> pixels(kWideWidth * kWideHeight, 0);
  pixels[1 * kWideWidth + 1] = 100;
  pixels[1 * kWideWidth + 2] = rightOfCentre;
  return pixels;
}

// Ring: every face of the 4 by 3 image but the centre 6 merges into face 0,
// through a tree of ten edges, each selected on the side away from face 0.
// Ring edges 6, 7 and 24 stay: 24 then dangles from grid point (2, 3) and is
// pruned; 6 and 7 meet at grid point (1, 3), which keeps two darts, and become
// one bridge across the ring from the centre's top right corner to the right
// border, with the ring on both sides; the centre's edges 5, 21, 9, 18 become
// one loop around it, and the outer border one loop. The level above has the
// faces background, ring and centre, and those three edges. Each chain keeps
// its lightest edge.
const std::vector<KernelEdge> kRingKernel = {{17, 2}, {20, 3}, {23, 4}, {4, 5},  {8, 9},
                                             {19, 10}, {22, 11}, {25, 12}, {11, 8}, {10, 7}};
const std::vector<INDEX> kRingKernelEdges = {4, 8, 10, 11, 17, 19, 20, 22, 23, 25};

// Wrap: faces 3, 4, 8, 12, 11, 10 merge into face 2 along the path of edges
// 20, 23, 7, 11, 25, 22, so that the merged face A wraps around the right of
// the centre B (face 6) and of face 7 (C). A meets B across edge 5 and across
// edge 9, two edges that stay apart: their ends keep three or more darts. The
// walk of B from its starting dart (the top edge) meets 5 first; that of A,
// which starts on its border to the background, comes back along its bottom
// and meets 9 first.
const std::vector<KernelEdge> kWrapKernel = {{20, 3}, {23, 4}, {7, 8}, {11, 12}, {25, 11}, {22, 10}};

}  // namespace selectionfixtures

#endif
