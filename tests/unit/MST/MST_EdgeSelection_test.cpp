#include "MST/MST_EdgeSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/SelectionFixtures.h"

namespace {

using namespace selectionfixtures;
typedef std::vector<INDEX> V;

const INDEX removed = MAP::CContractionIndexChangeInfo::removed;
const INDEX contracted = MAP::CContractionIndexChangeInfo::contracted;

// The ring level above the 4 by 3 image (see SelectionFixtures.h). With pixel
// (1, 2) at 0 every centre edge weighs the same colour distance, so the index
// addend makes 5 the lightest of 5, 21, 9, 18, and 6 (0.22) lighter than 7
// (0.26). With pixel (1, 2) at 60, edge 21 has the smallest distance (40
// against 100) and edge 6 a distance of 60, so 21 and 7 are the lightest.
void BuildRing(PYRAMID& pyramid, unsigned char rightOfCentre) {
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kWideWidth, kWideHeight, WidePixels(rightOfCentre)));
  AddLevelRemoving(pyramid, kRingKernel);
}

// The lightest edges of the two chains for each ring variant.
struct RingVariant {
  unsigned char rightOfCentre;
  INDEX centreSurvivor;
  INDEX bridgeSurvivor;
};
const RingVariant kRingA = {0, 5, 6};
const RingVariant kRingB = {60, 21, 7};

struct EdgeWeight {
  INDEX edge;
  double weight;
};

/// The base level of the black 3 by 2 image with the listed edges reweighted.
void BuildSmallWeighted(PYRAMID& pyramid, const std::vector<EdgeWeight>& weights) {
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  for (const EdgeWeight& w : weights) pyramid.GetTopMap().GetEdgeData(w.edge) = w.weight;
}

TEST(SelectionFixturesTest, RingLevelHasTheDrawnShape) {
  for (const RingVariant& variant : {kRingA, kRingB}) {
    SCOPED_TRACE(testing::Message() << "pixel (1, 2) = " << int(variant.rightOfCentre));
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(BuildRing(pyramid, variant.rightOfCentre));
    const MAP& top = pyramid.GetTopMap();
    ASSERT_EQ(top.FaceCount(), 3);
    ASSERT_EQ(top.EdgeCount(), 3);
    const V edges = Change(pyramid, MAP::edge, 0, 1);
    const V faces = Change(pyramid, MAP::face, 0, 1);
    for (INDEX e : kRingKernelEdges) EXPECT_EQ(edges[e], removed) << "edge " << e;
    EXPECT_EQ(edges[24], removed);
    for (INDEX e : {5, 21, 9, 18}) {
      if (e == variant.centreSurvivor) {
        EXPECT_GE(edges[e], 0) << "edge " << e;
      } else {
        EXPECT_EQ(edges[e], contracted) << "edge " << e;
      }
    }
    const INDEX bridgeTwin = variant.bridgeSurvivor == 6 ? 7 : 6;
    EXPECT_GE(edges[variant.bridgeSurvivor], 0);
    EXPECT_EQ(edges[bridgeTwin], contracted);

    const INDEX ring = faces[0], centre = faces[6];
    EXPECT_NE(ring, centre);
    EXPECT_NE(ring, top.GetBackgroundFace());
    EXPECT_NE(centre, top.GetBackgroundFace());
    const INDEX loop = top.GetDartForEdge(edges[variant.centreSurvivor]);
    EXPECT_EQ(std::minmax(top.GetFaceForDart(loop), top.GetFaceForDart(top.Alpha(loop))), std::minmax(ring, centre));
    const INDEX bridge = top.GetDartForEdge(edges[variant.bridgeSurvivor]);
    EXPECT_EQ(top.GetFaceForDart(bridge), ring);
    EXPECT_EQ(top.GetFaceForDart(top.Alpha(bridge)), ring);
  }
}

TEST(MarkCandidateEdgesTest, MarksEveryFiniteEdgeBetweenTwoFaces) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {10, 20, 30, 40, 50, 60}));
  MAP& base = pyramid.GetTopMap();
  std::vector<bool> marks{true};
  MarkCandidateEdges(base, marks);
  ASSERT_EQ(marks.size(), static_cast<std::size_t>(kSmallEdgeCount));
  EXPECT_EQ(MarkedEdges(marks), kSmallInnerEdges);

  // The infinite weight alone keeps an edge between two pixels unmarked.
  base.GetEdgeData(10) = kInfiniteWeight;
  MarkCandidateEdges(base, marks);
  EXPECT_EQ(MarkedEdges(marks), (V{3, 4, 5, 9, 11, 12}));

  // Above the base: the bridge has the ring on both sides, the outer loop the
  // infinite weight; only the loop around the centre is a candidate.
  PYRAMID ring;
  ASSERT_NO_FATAL_FAILURE(BuildRing(ring, kRingA.rightOfCentre));
  MarkCandidateEdges(ring.GetTopMap(), marks);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(MarkedEdges(marks), V{Change(ring, MAP::edge, 0, 1)[kRingA.centreSurvivor]});
}

TEST(BoruvkaFilterEdgesTest, EachFaceKeepsItsLightestMarkedEdgeFirstMetOnTies) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(
      BuildSmallWeighted(pyramid, {{3, 5.0}, {4, 5.0}, {5, 0.5}, {9, 5.0}, {10, 2.0}, {11, 5.0}, {12, 1.0}}));
  MAP& base = pyramid.GetTopMap();
  // 5 and 12 are light but unmarked, so face 6 has no marked edge at all.
  std::vector<bool> marks = Marks(kSmallEdgeCount, {3, 4, 9, 10, 11});
  BoruvkaFilterEdges(base, marks);
  // Face 0 walks 9, 3 (tie: 9); face 2 walks 11, 4, 9 (tie: 11); face 3 has
  // only 11 marked; faces 4 and 5 both choose 10 (2.0), passing over the
  // unmarked 12 (1.0) on face 5; face 6 chooses nothing.
  EXPECT_EQ(MarkedEdges(marks), (V{9, 10, 11}));
}

TEST(BoruvkaFilterEdgesTest, PassesOverAnEdgeWithTheSameFaceOnBothSides) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildRing(pyramid, kRingA.rightOfCentre));
  const V edges = Change(pyramid, MAP::edge, 0, 1);
  // The bridge (0.22) is far lighter than the centre loop (173.4); the outer
  // loop is marked too, but its infinite weight is never chosen.
  std::vector<bool> marks(3, true);
  BoruvkaFilterEdges(pyramid.GetTopMap(), marks);
  EXPECT_EQ(MarkedEdges(marks), V{edges[kRingA.centreSurvivor]});
}

TEST(EdgeSelectionTest, FirstStepOnAUniformImageKeepsEachFacesLightestEdge) {
  ScopedK scopedK(300);
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {7, 7, 7, 7, 7, 7}));
  const MAP& base = pyramid.GetTopMap();
  std::vector<bool> marks;
  MarkCandidateEdges(base, marks);
  // The weights are e / 13: each face keeps its lowest-numbered edge.
  BoruvkaFilterEdges(base, marks);
  EXPECT_EQ(MarkedEdges(marks), (V{3, 4, 5}));
  // All weights lie below 1 and every pixel threshold is 300.
  ContrastFilterEdges(base, marks);
  EXPECT_EQ(MarkedEdges(marks), (V{3, 4, 5}));
}

TEST(ContrastFilterEdgesTest, KeepsAnEdgeUpToTheSmallerThresholdOfItsFaces) {
  // Edge 9 of the 3 by 2 image: its dart lies in face 0 (A), the other in
  // face 2 (B). Threshold = internal contrast + k / size in integers.
  struct Face {
    INDEX size;
    double internalContrast;
  };
  const double above300 = std::nextafter(300.0, 1000.0);
  const struct Case {
    const char* what;
    std::int32_t k;
    Face a, b;
    double weight;
    bool marked, kept;
  } cases[] = {
      {"two pixels, at the threshold 300", 300, {1, 0.0}, {1, 0.0}, 300.0, true, true},
      {"two pixels, the next double above 300", 300, {1, 0.0}, {1, 0.0}, above300, true, false},
      {"size 7: 12.5 + 42 = 54.5, at it", 300, {7, 12.5}, {1, 0.0}, 54.5, true, true},
      {"size 7: above 54.5 (not 12.5 + 42.86)", 300, {7, 12.5}, {1, 0.0}, 54.6, true, false},
      {"size 7 on the other side", 300, {1, 0.0}, {7, 12.5}, 54.6, true, false},
      {"larger than k: allowance 0, at it", 300, {301, 2.0}, {1, 0.0}, 2.0, true, true},
      {"larger than k: allowance 0, above", 300, {301, 2.0}, {1, 0.0}, 2.5, true, false},
      {"k = 10, size 3: 0.5 + 3, at it", 10, {3, 0.5}, {1, 0.0}, 3.5, true, true},
      {"k = 10, size 3: above 3.5", 10, {3, 0.5}, {1, 0.0}, 3.6, true, false},
      {"an unmarked edge stays unmarked", 300, {1, 0.0}, {1, 0.0}, 0.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedK scopedK(c.k);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
    MAP& base = pyramid.GetTopMap();
    ASSERT_EQ(base.GetFaceForDart(base.GetDartForEdge(9)), 0);
    base.GetFaceData(0).mSize = c.a.size;
    base.GetFaceData(0).mInternalContrast = c.a.internalContrast;
    base.GetFaceData(2).mSize = c.b.size;
    base.GetFaceData(2).mInternalContrast = c.b.internalContrast;
    base.GetEdgeData(9) = c.weight;
    std::vector<bool> marks = Marks(kSmallEdgeCount, c.marked ? V{9} : V{});
    ContrastFilterEdges(base, marks);
    EXPECT_EQ(MarkedEdges(marks), c.kept ? V{9} : V{});
  }
}

// The minimum region size: the Boruvka step notes the edges that faces of
// fewer than minSize pixels chose, and the contrast condition keeps those.
// On the 3 by 2 image with the weights below, the walks choose:
//   face 0: 9 (40), 3 (1) -> 3          face 2: 11 (3), 4 (50), 9 (40) -> 11
//   face 3: 5 (2), 11 (3) -> 5          face 4: 3 (1), 10 (60) -> 3
//   face 5: 4 (50), 12 (70), 10 (60) -> 4   face 6: 5 (2), 12 (70) -> 5
// so the Boruvka step keeps 3, 4, 5, 11. With k = 10 a pixel's threshold is
// 10 and a region of 3 pixels has 10 / 3 = 3: edge 4 (50) fails the test.
TEST(MinimumRegionSizeTest, ContrastConditionKeepsTheChoicesOfSmallRegions) {
  const struct Case {
    const char* what;
    std::int32_t minSize;
    std::int32_t face5Size;
    V smallChoices, kept;
  } cases[] = {
      {"0: off", 0, 1, {}, {3, 5, 11}},
      {"1: off, no region has fewer than 1 pixel", 1, 1, {}, {3, 5, 11}},
      {"2: every pixel's choice is kept", 2, 1, {3, 4, 5, 11}, {3, 4, 5, 11}},
      // Face 2 is a single pixel and touches 4, but chose 11: 4 is face 5's
      // choice alone, and face 5 is not small.
      {"2: an edge a small region touches but did not choose", 2, 3, {3, 5, 11}, {3, 5, 11}},
      {"3: a region of exactly the minimum size is not small", 3, 3, {3, 5, 11}, {3, 5, 11}},
      {"4: a region of 3 pixels is small", 4, 3, {3, 4, 5, 11}, {3, 4, 5, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(
        BuildSmallWeighted(pyramid, {{3, 1.0}, {4, 50.0}, {5, 2.0}, {9, 40.0}, {10, 60.0}, {11, 3.0}, {12, 70.0}}));
    MAP& base = pyramid.GetTopMap();
    base.GetFaceData(5).mSize = c.face5Size;
    std::vector<bool> marks;
    MarkCandidateEdges(base, marks);
    std::vector<bool> smallChoices{true};
    BoruvkaFilterEdges(base, marks, c.minSize, smallChoices);
    EXPECT_EQ(MarkedEdges(marks), (V{3, 4, 5, 11}));
    ASSERT_EQ(smallChoices.size(), marks.size());
    EXPECT_EQ(MarkedEdges(smallChoices), c.smallChoices);
    ContrastFilterEdges(base, marks, 10, smallChoices);
    EXPECT_EQ(MarkedEdges(marks), c.kept);
  }

  // An exempt edge that is not marked (random filtering may have cleared it)
  // stays unmarked: the contrast condition only ever clears marks.
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  std::vector<bool> marks = Marks(kSmallEdgeCount, {3});
  ContrastFilterEdges(pyramid.GetTopMap(), marks, 10, Marks(kSmallEdgeCount, {3, 4}));
  EXPECT_EQ(MarkedEdges(marks), V{3});
}

TEST(FractionFilterEdgesTest, KeepsTheLightestPartOfTheMarksAndTheExemptOnes) {
  // Marked: 3, 4, 5, 9, 10, 11; unmarked 12 (the lightest).
  const std::vector<EdgeWeight> weights = {{3, 1.0}, {4, 50.0}, {5, 2.0}, {9, 40.0}, {10, 60.0}, {11, 3.0}, {12, 0.5}};
  const struct Case {
    const char* what;
    double fraction;
    V exempt, kept;
    double weightOf11 = 3.0;
  } cases[] = {
      {"1 keeps every mark", 1.0, {}, {3, 4, 5, 9, 10, 11}},
      {"one half: the 3rd of 6 weights, 3", 0.5, {}, {3, 5, 11}},
      {"just below 1: the 5th of 6, 50", 0.99, {}, {3, 4, 5, 9, 11}},
      {"a small fraction keeps the lightest mark", 0.01, {}, {3}},
      {"an exempt mark stays", 0.01, {10}, {3, 10}},
      {"an exempt edge without a mark gets none", 0.01, {12}, {3}},
      {"every edge of the threshold's weight stays", 0.2, {}, {3, 5, 11}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(BuildSmallWeighted(pyramid, weights));
    MAP& base = pyramid.GetTopMap();
    base.GetEdgeData(11) = c.weightOf11;
    std::vector<bool> marks = Marks(kSmallEdgeCount, {3, 4, 5, 9, 10, 11});
    FractionFilterEdges(base, marks, c.fraction, c.exempt.empty() ? std::vector<bool>() : Marks(kSmallEdgeCount, c.exempt));
    EXPECT_EQ(MarkedEdges(marks), c.kept);
  }
}

TEST(GetSurvivingEdgesTest, CarriesTheMarksToTheLevelAbove) {
  const V allInner = {4, 5, 6, 7, 8, 9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const struct Case {
    const char* what;
    RingVariant ring;
    V marks;  // on level 0
    long count;
    INDEX carriedFrom;  // level-0 edge whose top edge holds the one mark, -1 none
  } cases[] = {
      {"every mark removed by the pass, 24 as dangling", kRingA, {4, 8, 10, 11, 17, 19, 20, 22, 23, 24, 25}, 0, -1},
      {"bridge: survivor and contracted twin inside one face", kRingA, {6, 7}, 0, -1},
      {"bridge: contracted twin met first", kRingB, {6, 7}, 0, -1},
      {"the surviving edge of the centre chain", kRingA, {5}, 1, 5},
      {"survivor, then a heavier contracted mark: once", kRingA, {5, 21}, 1, 5},
      {"a heavier contracted mark, then the survivor: once", kRingB, {5, 21}, 1, 21},
      {"a contracted mark alone moves to the lighter survivor", kRingB, {9}, 1, 21},
      {"every edge between two pixels marked", kRingA, allInner, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(BuildRing(pyramid, c.ring.rightOfCentre));
    std::vector<bool> marks = Marks(kWideEdgeCount, c.marks);
    EXPECT_EQ(GetSurvivingEdges(pyramid, marks), c.count);
    EXPECT_EQ(marks.size(), 3u);
    const V edges = Change(pyramid, MAP::edge, 0, 1);
    EXPECT_EQ(MarkedEdges(marks), c.carriedFrom < 0 ? V{} : V{edges[c.carriedFrom]});
  }
}

TEST(GetSurvivingEdgesTest, ContractedMarkOfTheSameWeightMovesToTheSurvivor) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kWideWidth, kWideHeight, WidePixels(0)));
  // 5 and 9 tie as the lightest of the centre chain (18 and 21 weigh 173.8
  // and more); one of them survives, the other is contracted.
  pyramid.GetTopMap().GetEdgeData(5) = 150.0;
  pyramid.GetTopMap().GetEdgeData(9) = 150.0;
  AddLevelRemoving(pyramid, kRingKernel);
  const V edges = Change(pyramid, MAP::edge, 0, 1);
  const INDEX survivor = edges[5] >= 0 ? 5 : 9;
  const INDEX twin = survivor == 5 ? 9 : 5;
  ASSERT_GE(edges[survivor], 0);
  ASSERT_EQ(edges[twin], contracted);

  for (const V& set : {V{twin}, V{5, 9}, V{twin, 18}}) {
    SCOPED_TRACE(testing::Message() << set.size() << " marks");
    std::vector<bool> marks = Marks(kWideEdgeCount, set);
    EXPECT_EQ(GetSurvivingEdges(pyramid, marks), 1);
    EXPECT_EQ(MarkedEdges(marks), V{edges[survivor]});
  }
}

// The 5 by 3 image, drawn as in SelectionFixtures.h (34 edges):
//
//     +----+----+----+----+----+
//     |  0 21  2 24  3 27  4 30  5 |
//     +- 5-+- 6-+- 7-+- 8-+- 9-+
//     |  6 22  7 25  8 28  9 31 10 |
//     +-10-+-11-+-12-+-13-+-14-+
//     | 11 23 12 26 13 29 14 32 15 |
//     +----+----+----+----+----+
//
// Face 8 merges into 7 (B), and faces 3, 4, 5, 10, 15, 14, 13, 12 into 2 (A),
// which then wraps around B and face 9. A and B meet across two separate
// chains: 6 - 7 above B and 11 - 12 below it.
TEST(GetSurvivingEdgesTest, LightestEdgeSearchKeepsTheFirstMetOnTies) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, 5, 3, std::vector<unsigned char>(15, 0)));
  MAP& base = pyramid.GetTopMap();
  // Each chain keeps its 4.0 edge: 6 above, 12 below.
  base.GetEdgeData(6) = 4.0;
  base.GetEdgeData(7) = 9.0;
  base.GetEdgeData(11) = 9.0;
  base.GetEdgeData(12) = 4.0;
  AddLevelRemoving(pyramid, {{25, 8}, {24, 3}, {27, 4}, {30, 5}, {9, 10}, {14, 15}, {32, 14}, {29, 13}, {26, 12}});
  const V edges = Change(pyramid, MAP::edge, 0, 1);
  const V faces = Change(pyramid, MAP::face, 0, 1);
  ASSERT_EQ(faces[7], faces[8]);
  ASSERT_NE(faces[2], faces[7]);
  ASSERT_GE(edges[6], 0);
  ASSERT_GE(edges[12], 0);
  ASSERT_EQ(edges[7], contracted);
  ASSERT_EQ(edges[11], contracted);

  // Edge 7's dart lies in face 8, so the search walks B from its starting
  // dart, the top edge of face 7: it meets 6 before 12.
  std::vector<bool> marks = Marks(34, {7});
  EXPECT_EQ(GetSurvivingEdges(pyramid, marks), 1);
  EXPECT_EQ(MarkedEdges(marks), V{edges[6]});
}

TEST(GetTouchedFacesAndTheirIndexesTest, ListsTouchedFacesInIncreasingOrder) {
  PYRAMID pyramid;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(pyramid, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  const struct Case {
    V marks;
    V faces;
    V positions;  // one per face of the map
  } cases[] = {
      {{}, {}, {-1, -1, -1, -1, -1, -1, -1}},
      // Met in the order 4 0, 0 2, 2 3: listed sorted, each once.
      {{3, 9, 11}, {0, 2, 3, 4}, {0, -1, 1, 2, 3, -1, -1}},
      {{12}, {5, 6}, {-1, -1, -1, -1, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.marks.size() << " marks");
    V faces{99}, positions{99};
    GetTouchedFacesAndTheirIndexes(pyramid.GetTopMap(), Marks(kSmallEdgeCount, c.marks), faces, positions);
    EXPECT_EQ(faces, c.faces);
    EXPECT_EQ(positions, c.positions);
  }
}

TEST(EdgeSelectionDeathTest, MarksThatCannotOccurStopTheProgram) {
  PYRAMID small;
  ASSERT_NO_FATAL_FAILURE(BuildGreyBase(small, kSmallWidth, kSmallHeight, {0, 0, 0, 0, 0, 0}));
  V faces, positions;
  EXPECT_DEATH(GetTouchedFacesAndTheirIndexes(small.GetTopMap(), Marks(kSmallEdgeCount, {0}), faces, positions),
               "touchedFaces\\.find\\(map\\.GetBackgroundFace\\(\\)\\)==touchedFaces\\.end\\(\\)");

  PYRAMID ring;
  ASSERT_NO_FATAL_FAILURE(BuildRing(ring, kRingA.rightOfCentre));
  const INDEX bridge = Change(ring, MAP::edge, 0, 1)[kRingA.bridgeSurvivor];
  EXPECT_DEATH(GetTouchedFacesAndTheirIndexes(ring.GetTopMap(), Marks(3, {bridge}), faces, positions),
               "map\\.GetFaceForDart\\(dart1\\)!=map\\.GetFaceForDart\\(map\\.Alpha\\(dart1\\)\\)");

  // Marks of the top level handed in where those of the level below belong.
  std::vector<bool> topMarks(3, false);
  EXPECT_DEATH(GetSurvivingEdges(ring, topMarks),
               "topmostEdgeIndexChange\\.size\\(\\)==edgeMarkedForRemoval\\.size\\(\\)");
}

}  // namespace
