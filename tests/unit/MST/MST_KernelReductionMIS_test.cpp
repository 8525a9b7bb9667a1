#include "MST/MST_KernelReductionMIS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/SelectionFixtures.h"

namespace {

using namespace selectionfixtures;
typedef std::vector<INDEX> V;

// touchedFaceIdx for the touched faces listed in position order.
V Positions(INDEX faceCount, const V& touched) {
  V positions(faceCount, -1);
  for (std::size_t j = 0; j < touched.size(); ++j) positions[touched[j]] = static_cast<INDEX>(j);
  return positions;
}

// The selection bits of a kernel holding the given edges, each on the side of its face.
std::vector<bool> Selection(const MAP& map, const std::vector<KernelEdge>& edges) {
  std::vector<bool> selected(map.DartCount(), false);
  for (const KernelEdge& e : edges) selected[DartInFace(map, e.edge, e.face)] = true;
  return selected;
}

// Runs the builder on a fresh kernel with the scripted numbers and checks the
// selection and that exactly one number was drawn per touched face.
void ExpectKernel(const MAP& map, const V& marks, const V& touched, const std::vector<int>& numbers,
                  const std::vector<KernelEdge>& expected) {
  ScriptedRandom::Script(numbers);
  REMOVAL_KERNEL kernel(map);
  const std::vector<bool> edgeMarks = Marks(map.EdgeCount(), marks);
  MISAddEdgesToContractionKernel(map, kernel, touched, Positions(map.FaceCount(), touched), edgeMarks,
                                 &ScriptedRandom::Draw);
  EXPECT_EQ(ScriptedRandom::drawn, static_cast<int>(touched.size()));
  EXPECT_EQ(kernel.mDartSelected, Selection(map, expected));
}

TEST(MISAddEdgesToContractionKernelTest, LocalMaximaAbsorbTheirActiveNeighbours) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  // Faces 0, 2, 3, 6 form the chain A - B - C - D across edges 9, 11 and 5.
  const struct Case {
    const char* what;
    V marks;
    V touched;
    std::vector<int> numbers;  // by position
    std::vector<KernelEdge> kernel;
  } cases[] = {
      {"two faces: the first holds more", {9}, {0, 2}, {7, 3}, {{9, 2}}},
      {"two faces: the second holds more", {9}, {0, 2}, {3, 7}, {{9, 0}}},
      {"equal numbers: the lower position absorbs", {9}, {0, 2}, {5, 5}, {{9, 2}}},
      {"A > B > C: A takes B, C finds only the absorbed B", {9, 11}, {0, 2, 3}, {30, 20, 10}, {{9, 2}}},
      {"B largest: B takes A and C", {9, 11}, {0, 2, 3}, {10, 30, 20}, {{11, 3}, {9, 0}}},
      // Face 3, no longer held back by the absorbed face 2, takes face 6.
      {"A > B > C > D: A takes B, C takes D", {9, 11, 5}, {0, 2, 3, 6}, {40, 30, 20, 10}, {{9, 2}, {5, 6}}},
      {"A < B < C: C takes B, A waits", {9, 11}, {0, 2, 3}, {20, 30, 40}, {{11, 2}}},
      // Face 3 (60) takes 6 and 2; face 4 (30) loses to 5 (50), which then
      // takes 4 past its absorbed neighbours 2 and 6; face 0 waits.
      {"all edges marked: two stars",
       kSmallInnerEdges,
       {0, 2, 3, 4, 5, 6},
       {10, 20, 60, 30, 50, 40},
       {{5, 6}, {11, 2}, {10, 4}}},
      {"no marked edge: no number, no selection", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectKernel(pyramid.GetTopMap(), c.marks, c.touched, c.numbers, c.kernel);
  }
}

TEST(MISAddEdgesToContractionKernelTest, TwoEdgesToOneNeighbourGiveOneKernelEdge) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kWideWidth, kWideHeight, WidePixels(0)));
  AddLevelRemoving(pyramid, kWrapKernel);
  const MAP& top = pyramid.GetTopMap();
  const V edges = Change(pyramid, MAP::edge, 0, 1);
  const V faces = Change(pyramid, MAP::face, 0, 1);
  const INDEX a = faces[2], b = faces[6], top5 = edges[5], top9 = edges[9];
  ASSERT_LT(a, b);
  ASSERT_GE(top5, 0);
  ASSERT_GE(top9, 0);
  for (INDEX e : {top5, top9}) {
    const INDEX d = top.GetDartForEdge(e);
    ASSERT_EQ(std::minmax(top.GetFaceForDart(d), top.GetFaceForDart(top.Alpha(d))), std::minmax(a, b));
  }

  // B's walk meets 5 first, A's meets 9 first; either way the absorbed face
  // leaves through one edge only.
  {
    SCOPED_TRACE("B absorbs A");
    ExpectKernel(top, {top5, top9}, {a, b}, {10, 20}, {{top5, a}});
  }
  {
    SCOPED_TRACE("A absorbs B");
    ExpectKernel(top, {top5, top9}, {a, b}, {20, 10}, {{top9, b}});
  }
}

TEST(MISAddEdgesToContractionKernelDeathTest, MarkedEdgeInsideOneFaceStopsTheProgram) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kWideWidth, kWideHeight, WidePixels(0)));
  AddLevelRemoving(pyramid, kRingKernel);
  const MAP& top = pyramid.GetTopMap();
  // Edge 6 survives as the bridge, with the ring on both sides.
  const INDEX bridge = Change(pyramid, MAP::edge, 0, 1)[6];
  const INDEX ring = Change(pyramid, MAP::face, 0, 1)[0];
  ASSERT_GE(bridge, 0);
  ScriptedRandom::Script({1});
  REMOVAL_KERNEL kernel(top);
  EXPECT_DEATH(MISAddEdgesToContractionKernel(top, kernel, {ring}, Positions(top.FaceCount(), {ring}),
                                              Marks(top.EdgeCount(), {bridge}), &ScriptedRandom::Draw),
               "face2Idx!=fi");
}

}  // namespace
