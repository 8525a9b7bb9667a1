#include "2mapLib/T2Kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "2mapLib/T2Map.h"
#include "support/MapChecker.h"
#include "support/SmallMaps.h"

namespace {

typedef T2Map<CEmpty, double, CEmpty, int> MAP;
typedef MAP::REMOVAL_KERNEL REMOVAL;
typedef MAP::CONTRACTION_KERNEL CONTRACTION;
typedef MAP::CContractionIndexChangeInfo RECORD;
typedef std::vector<INDEX> V;

using testsupport::BuildMap;

template <class KERNEL>
V SelectedDarts(const KERNEL& kernel) {
  V darts;
  for (std::size_t d = 0; d < kernel.mDartSelected.size(); ++d) {
    if (kernel.mDartSelected[d]) darts.push_back(static_cast<INDEX>(d));
  }
  return darts;
}

void Grid3x3(MAP& map) { map.CreateGrid(3, 3, false); }

struct HangingCase {
  const char* name;
  void (*build)(MAP&);
  V selected;
};

TEST(AddHangingEdgesTest, SelectsDanglingTreesThroughTheirLeafDarts) {
  const HangingCase cases[] = {
      {"fewer than four darts", [](MAP& m) { BuildMap(m, testsupport::SingleEdge()); }, {}},
      {"a loop", [](MAP& m) { BuildMap(m, testsupport::Loop()); }, {}},
      {"pendant edge at a vertex with three darts", [](MAP& m) { BuildMap(m, testsupport::TriangleWithPendant()); },
       {7}},
      {"dangling path of three edges", [](MAP& m) { BuildMap(m, testsupport::TriangleWithPath()); }, {7, 9, 11}},
      // Trees: the prune stops while one edge is left unselected.
      {"path tree", [](MAP& m) { BuildMap(m, testsupport::PathTree()); }, {0, 2}},
      {"star tree", [](MAP& m) { BuildMap(m, testsupport::StarTree()); }, {1, 3}},
      {"no vertex with one dart", [](MAP& m) { BuildMap(m, testsupport::ThetaWithChain()); }, {}},
      {"grid", Grid3x3, {}},
  };
  for (const HangingCase& c : cases) {
    SCOPED_TRACE(c.name);
    MAP map;
    c.build(map);
    ASSERT_TRUE(testsupport::MapIsValid(map));
    REMOVAL kernel(map);
    kernel.AddHangingEdges();
    EXPECT_EQ(SelectedDarts(kernel), c.selected);
    EXPECT_LE(2 * static_cast<INDEX>(c.selected.size()), std::max<INDEX>(map.DartCount() - 2, 0));

    // Removing the selection merges no face and leaves a valid, connected map.
    const INDEX faceCount = map.FaceCount();
    RECORD change(map, nullptr);
    map.DoApplyRemovalKernel(kernel, change);
    EXPECT_TRUE(testsupport::MapIsValid(map));
    EXPECT_EQ(map.FaceCount(), faceCount);
    for (INDEX f = 0; f < faceCount; ++f) EXPECT_EQ(change.GetIdxChangeVector(MAP::face)[f], f);
  }
}

struct ChainCase {
  const char* name;
  void (*build)(MAP&);
  std::vector<double> weights;  // by edge index
  V selected;
  INDEX verticesAfter;
  std::vector<double> weightsAfter;  // of the surviving edges, in index order
};

TEST(AddSigma2CyclesTest, KeepsTheLightestEdgeOfEveryChain) {
  const ChainCase cases[] = {
      // List [2, 3, 4] from the forward end P: position 1 survives; x merges
      // into P through dart 5, y into Q through dart 8.
      {"chain 5.0, 3.0, 3.0 between vertices with three darts",
       [](MAP& m) { BuildMap(m, testsupport::ThetaWithChain()); },
       {7.0, 9.0, 5.0, 3.0, 3.0},
       {5, 8},
       2,
       {7.0, 9.0, 3.0}},
      // Found at a: list [3, 2, 1, 0] with weights 3, 2, 2, 4; edge 2
      // survives as a loop at a, and b, c, d get one selected dart each.
      {"ring of four, lightest nearest the front", [](MAP& m) { BuildMap(m, testsupport::RingOfFour()); },
       {4.0, 2.0, 2.0, 3.0}, {1, 3, 6}, 1, {2.0}},
      {"ring of four, equal weights", [](MAP& m) { BuildMap(m, testsupport::RingOfFour()); },
       {1.0, 1.0, 1.0, 1.0}, {1, 3, 5}, 1, {1.0}},
      {"a loop", [](MAP& m) { BuildMap(m, testsupport::Loop()); }, {1.0}, {}, 1, {1.0}},
      // u: list [0, 1], edge 1 lighter, u merges into w through dart 0;
      // t: list [3, 4], equal, edge 3 stays and t merges into z through dart 9.
      {"two edges to one vertex with three darts", [](MAP& m) { BuildMap(m, testsupport::Dumbbell()); },
       {2.0, 1.0, 6.0, 4.0, 4.0}, {0, 9}, 2, {1.0, 6.0, 4.0}},
      // Found at vertex 3 (x), forward end P: list [2, 10, 9], equal weights,
      // edge 2 stays; from vertex 7 (y) edge 9 would have stayed instead.
      {"chain through vertices 3 and 7", [](MAP& m) { BuildMap(m, testsupport::SubdividedPrism()); },
       {1.0, 2.0, 4.0, 3.0, 5.0, 6.0, 7.0, 8.0, 9.0, 4.0, 4.0}, {19, 20}, 6,
       {1.0, 2.0, 4.0, 3.0, 5.0, 6.0, 7.0, 8.0, 9.0}},
      {"grid", Grid3x3, {5, 5, 1, 2, 5, 5, 3, 4}, {}, 5, {5, 5, 1, 2, 5, 5, 3, 4}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    MAP map;
    c.build(map);
    ASSERT_TRUE(testsupport::MapIsValid(map));
    ASSERT_EQ(static_cast<std::size_t>(map.EdgeCount()), c.weights.size());
    for (INDEX e = 0; e < map.EdgeCount(); ++e) map.GetEdgeData(e) = c.weights[e];
    CONTRACTION kernel(map);
    kernel.AddSigma2Cycles();
    EXPECT_EQ(SelectedDarts(kernel), c.selected);

    RECORD change(map, nullptr);
    map.DoApplyContractionKernel(kernel, change);
    EXPECT_TRUE(testsupport::MapIsValid(map));
    EXPECT_EQ(map.VertexCount(), c.verticesAfter);
    std::vector<double> weights;
    for (INDEX e = 0; e < map.EdgeCount(); ++e) weights.push_back(map.GetEdgeData(e));
    EXPECT_EQ(weights, c.weightsAfter);
  }
}

TEST(SelectSurvivingEdgeTest, LightestEdgeFirstOnTies) {
  MAP map;
  map.CreateGrid(3, 3, false);
  const double weights[8] = {5.0, 3.0, 3.0, 0.5, 7.0, 1.0, 1.0, 2.0};
  for (INDEX e = 0; e < 8; ++e) map.GetEdgeData(e) = weights[e];
  const struct {
    INDEX_LIST edges;
    long position;
  } cases[] = {
      {{0, 1, 2}, 1}, {{4}, 0}, {{5, 6}, 0}, {{2, 1, 0}, 0}, {{7, 0, 3, 6}, 2}, {{0, 4}, 0}, {{4, 7, 5, 6}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "list starting with edge " << c.edges.front());
    EXPECT_EQ(MAP::KERNEL_CONTROLLER::SelectSurvivingEdge(c.edges, map), c.position);
  }
}

TEST(KernelAddDartTest, SelectsOneDartPerEdge) {
  MAP map;
  map.CreateGrid(3, 3, false);
  REMOVAL removal(map);
  removal.AddDart(3);
  removal.AddDart(3);
  EXPECT_EQ(SelectedDarts(removal), V{3});

  // A contraction dart whose partner is selected already changes nothing.
  CONTRACTION contraction(map);
  contraction.AddDart(12);
  contraction.AddDart(13);
  EXPECT_EQ(SelectedDarts(contraction), V{12});
}

TEST(KernelDeathTest, PreconditionsStopTheProgram) {
  MAP grid;
  grid.CreateGrid(3, 3, false);
  REMOVAL removal(grid);
  removal.AddDart(3);
  EXPECT_DEATH(removal.AddDart(2), "!mDartSelected\\[mMap.Alpha\\(dartIdx\\)\\]");

  MAP loop;
  BuildMap(loop, testsupport::Loop());
  CONTRACTION contraction(loop);
  EXPECT_DEATH(contraction.AddDart(0),
               "mMap.GetVertexForDart\\(dartIdx\\)!=mMap.GetVertexForDart\\(mMap.Alpha\\(dartIdx\\)\\)");

  typedef T2KernelControllerBase<CEmpty, double, CEmpty, int> BASE_CONTROLLER;
  CEmpty data;
  EXPECT_DEATH(BASE_CONTROLLER::SetSurvivingVertexData(data, INDEX_LIST(), grid),
               "contractedVerticesIdxs.size\\(\\)>0");
}

}  // namespace
