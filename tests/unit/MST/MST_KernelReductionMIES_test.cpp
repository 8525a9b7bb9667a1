#include "MST/MST_KernelReductionMIES.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "support/MapChecker.h"
#include "support/MiesFixtures.h"

namespace {

using testsupport::BaseLevelPyramid;
using testsupport::FacesOfEdge;
using testsupport::MarkEdges;
using testsupport::ScriptedRandom;
using testsupport::SelectedDarts;
using testsupport::TouchedFaces;

typedef std::vector<INDEX> Indexes;
typedef std::vector<std::vector<INDEX>> Groups;

// Builds the kernel for the listed marked edges of `map` with scripted numbers
// and checks that exactly one number was drawn per marked edge.
Indexes BuildKernel(const MAP& map, REMOVAL_KERNEL& kernel, std::initializer_list<INDEX> marked,
                    std::initializer_list<int> numbers) {
  const std::vector<bool> marks = MarkEdges(map, marked);
  Indexes touchedFaces, touchedFaceIdx;
  TouchedFaces(map, marks, touchedFaces, touchedFaceIdx);
  ScriptedRandom::Script(numbers);
  MIESAddEdgesToContractionKernel(map, kernel, touchedFaces, touchedFaceIdx, marks, &ScriptedRandom::Draw);
  EXPECT_EQ(ScriptedRandom::drawn, static_cast<int>(marked.size()));
  return SelectedDarts(kernel);
}

// Applies the kernel to the top level and checks the map that results.
void ApplyAndCheck(MAP& map, const REMOVAL_KERNEL& kernel) {
  const INDEX facesBefore = map.FaceCount();
  const INDEX kernelEdges = static_cast<INDEX>(SelectedDarts(kernel).size());
  testsupport::ApplyKernelToItsMap(map, kernel);
  EXPECT_TRUE(testsupport::MapIsValid(map));
  // The kernel is a forest, so every kernel edge merges two regions.
  EXPECT_EQ(map.FaceCount(), facesBefore - kernelEdges);
}

TEST(MIESAddEdgesToContractionKernelTest, TwoRegionsJoinedByOneEdgeSelectTheEdgesOwnDart) {
  // 2 by 2 image: pixels (0,0) and (0,1), faces 0 and 2, share edge 6, whose
  // starting dart 12 lies in face 0.
  BaseLevelPyramid base(2, 2);
  MAP& map = base.NewLevel();
  ASSERT_EQ(FacesOfEdge(map, 6), (Indexes{0, 2}));
  ASSERT_EQ(map.GetDartForEdge(6), 12);

  REMOVAL_KERNEL kernel(map);
  // Neither side borders another selected edge: the edge's own dart.
  EXPECT_EQ(BuildKernel(map, kernel, {6}, {12345}), (Indexes{12}));
  ApplyAndCheck(map, kernel);
  EXPECT_EQ(base.MergedBaseFaces(), (Groups{{0, 2}}));
}

TEST(MIESAddEdgesToContractionKernelTest, ChainOfThreeAttachesTheUncoveredEndToTheMiddle) {
  // Top row of a 2 by 3 image: A = face 0, B = face 2, C = face 3; AB is edge
  // 9 (dart 18 in A, 19 in B), BC edge 11 (dart 22 in B, 23 in C). A starts on
  // its background edge, so AB is not at A's own dart.
  BaseLevelPyramid base(3, 2);
  MAP& map = base.NewLevel();
  ASSERT_EQ(FacesOfEdge(map, 9), (Indexes{0, 2}));
  ASSERT_EQ(FacesOfEdge(map, 11), (Indexes{2, 3}));
  ASSERT_EQ(map.GetDartForEdge(9), 18);
  ASSERT_EQ(map.GetDartForEdge(11), 22);

  // Numbers are drawn in edge order: AB = 5, BC = 9. BC is the local maximum
  // and excludes AB; A, left uncovered, joins B through AB; C has no other
  // selected edge, so BC stays. A and C are the leaves of the star around B:
  // AB is taken at its own dart 18 (A borders nothing else), BC at C's dart 23
  // (B, on the side of dart 22, borders AB).
  REMOVAL_KERNEL kernel(map);
  EXPECT_EQ(BuildKernel(map, kernel, {9, 11}, {5, 9}), (Indexes{18, 23}));
  ApplyAndCheck(map, kernel);
  EXPECT_EQ(base.MergedBaseFaces(), (Groups{{0, 2, 3}}));
}

TEST(MIESAddEdgesToContractionKernelTest, ChainOfFourWithdrawsTheMiddleSelection) {
  // Top row of a 2 by 4 image: A, B, C, D = faces 0, 2, 3, 4 (positions 0 to 3
  // among the touched faces); AB = edge 12 (dart 24 in A), BC = edge 14 (dart
  // 28 in B), CD = edge 16 (dart 32 in C, 33 in D). A and D start on their
  // background edges.
  BaseLevelPyramid base(4, 2);
  MAP& map = base.NewLevel();
  ASSERT_EQ(FacesOfEdge(map, 12), (Indexes{0, 2}));
  ASSERT_EQ(FacesOfEdge(map, 14), (Indexes{2, 3}));
  ASSERT_EQ(FacesOfEdge(map, 16), (Indexes{3, 4}));

  // The phases one by one with AB = 3, BC = 9, CD = 5.
  std::vector<std::int32_t> numbers(map.EdgeCount(), MIES_unmarked);
  numbers[12] = 3;
  numbers[14] = 9;
  numbers[16] = 5;
  const Indexes touchedFaces = {0, 2, 3, 4};
  std::vector<INDEX> touchedFaceIdx(map.FaceCount(), -1);
  for (INDEX i = 0; i < 4; ++i) touchedFaceIdx[touchedFaces[i]] = i;
  std::vector<bool> covered(4, false);
  MIESSelectLocalMaximas(map, numbers, covered, touchedFaceIdx);
  EXPECT_EQ(numbers[12], MIES_excluded);
  EXPECT_EQ(numbers[14], MIES_member);
  EXPECT_EQ(numbers[16], MIES_excluded);
  EXPECT_EQ(covered, (std::vector<bool>{false, true, true, false}));

  // A comes first and joins B (C borders only BC, so BC stays); when D joins
  // C, B across BC already borders AB, so BC is withdrawn.
  AssignUntouchedFaces(map, numbers, covered, touchedFaces);
  EXPECT_EQ(numbers[12], MIES_member);
  EXPECT_EQ(numbers[14], MIES_excluded);
  EXPECT_EQ(numbers[16], MIES_member);

  // The whole builder: AB and CD only, each at its own dart (24 in A, 32 in C),
  // since neither C nor A borders another selected edge.
  REMOVAL_KERNEL kernel(map);
  EXPECT_EQ(BuildKernel(map, kernel, {12, 14, 16}, {3, 9, 5}), (Indexes{24, 32}));
  ApplyAndCheck(map, kernel);
  EXPECT_EQ(base.MergedBaseFaces(), (Groups{{0, 2}, {3, 4}}));
}

TEST(MIESAddEdgesToContractionKernelTest, ExcludedEdgeAtTheRegionsOwnDartDoesNotAttachIt) {
  // 2 by 2 image: face 0 = (0,0), face 2 = (0,1), face 3 = (1,0). Edge 2
  // separates faces 3 and 0; its starting dart 4 is the east dart of the top
  // edge of pixel (1,0), which is face 3's starting dart. Edge 6 joins 0 and 2.
  BaseLevelPyramid base(2, 2);
  MAP& map = base.NewLevel();
  ASSERT_EQ(FacesOfEdge(map, 2), (Indexes{3, 0}));
  ASSERT_EQ(map.GetDartForFace(3), 4);
  ASSERT_EQ(map.GetDartForEdge(2), 4);
  ASSERT_EQ(FacesOfEdge(map, 6), (Indexes{0, 2}));

  // Edge 2 draws 1, edge 6 draws 7: edge 6 is selected and excludes edge 2.
  // Face 3 is uncovered, and its walk, which leaves out its own dart 4, meets
  // no excluded edge: it stays unattached and edge 6 stands alone.
  REMOVAL_KERNEL kernel(map);
  EXPECT_EQ(BuildKernel(map, kernel, {2, 6}, {1, 7}), (Indexes{12}));
  ApplyAndCheck(map, kernel);
  EXPECT_EQ(base.MergedBaseFaces(), (Groups{{0, 2}}));
}

TEST(MIESAddEdgesToContractionKernelTest, NoMarkedEdgeDrawsNothingAndSelectsNothing) {
  BaseLevelPyramid base(3, 2);
  MAP& map = base.NewLevel();
  REMOVAL_KERNEL kernel(map);
  EXPECT_EQ(BuildKernel(map, kernel, {}, {}), (Indexes{}));
}

// Selection of local maxima along the top row of a 2 by 5 image: faces
// A..E = 0, 2, 3, 4, 5 joined by edges a = 15, b = 17, c = 19, d = 21.
struct MaximaCase {
  const char* name;
  std::int32_t numbers[4];   // for a, b, c, d; MIES_unmarked for an unmarked edge
  std::int32_t expected[4];  // the states afterwards
  Indexes coveredFaces;
};

const std::int32_t U = MIES_unmarked;
const std::int32_t M = MIES_member;
const std::int32_t X = MIES_excluded;

const MaximaCase kMaximaCases[] = {
    {"equal numbers: the lower edge index wins", {4, 4, U, U}, {M, X, U, U}, {0, 2}},
    {"the strictly greater number wins", {4, 5, U, U}, {X, M, U, U}, {2, 3}},
    {"a tie excludes at once, the next edge sees it", {U, 6, 6, 6}, {U, M, X, M}, {2, 3, 4, 5}},
    {"an edge freed by an exclusion waits for the next pass", {1, 2, 3, 0}, {M, X, M, X}, {0, 2, 3, 4}},
    {"two maxima apart", {5, 9, 8, 7}, {X, M, X, M}, {2, 3, 4, 5}},
    {"zero is an undecided number", {0, 0, 0, 0}, {M, X, M, X}, {0, 2, 3, 4}},
    {"the largest numbers compare as signed 32-bit", {2147483647, 2147483646, U, U}, {M, X, U, U}, {0, 2}},
};

TEST(MIESSelectLocalMaximasTest, SelectsByNumberAndEdgeIndex) {
  BaseLevelPyramid base(5, 2);
  const MAP& map = base.pyramid.GetTopMap();
  const INDEX edges[4] = {15, 17, 19, 21};
  const INDEX faces[5] = {0, 2, 3, 4, 5};
  for (int j = 0; j < 4; ++j) ASSERT_EQ(FacesOfEdge(map, edges[j]), (Indexes{faces[j], faces[j + 1]}));

  for (const MaximaCase& c : kMaximaCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> numbers(map.EdgeCount(), MIES_unmarked);
    std::vector<bool> marks(map.EdgeCount(), false);
    for (int j = 0; j < 4; ++j) {
      numbers[edges[j]] = c.numbers[j];
      marks[edges[j]] = c.numbers[j] != MIES_unmarked;
    }
    Indexes touchedFaces, touchedFaceIdx;
    TouchedFaces(map, marks, touchedFaces, touchedFaceIdx);
    std::vector<bool> covered(touchedFaces.size(), true);  // cleared by the call
    MIESSelectLocalMaximas(map, numbers, covered, touchedFaceIdx);

    for (int j = 0; j < 4; ++j) EXPECT_EQ(numbers[edges[j]], c.expected[j]) << "edge " << edges[j];
    Indexes coveredFaces;
    for (std::size_t i = 0; i < covered.size(); ++i) {
      if (covered[i]) coveredFaces.push_back(touchedFaces[i]);
    }
    EXPECT_EQ(coveredFaces, c.coveredFaces);
  }
}

TEST(MIESKernelReductionDeathTest, SelectedNeighbourOfAnUndecidedEdge) {
  // Top row of a 2 by 3 image, AB = edge 9 already selected next to BC = edge 11.
  BaseLevelPyramid base(3, 2);
  const MAP& map = base.pyramid.GetTopMap();
  std::vector<std::int32_t> numbers(map.EdgeCount(), MIES_unmarked);
  numbers[9] = MIES_member;
  numbers[11] = 3;
  std::vector<INDEX> touchedFaceIdx(map.FaceCount(), -1);
  touchedFaceIdx[0] = 0;
  touchedFaceIdx[2] = 1;
  touchedFaceIdx[3] = 2;
  std::vector<bool> covered(3, false);
  EXPECT_DEATH(MIESSelectLocalMaximas(map, numbers, covered, touchedFaceIdx),
               "edgeAssociatedRandomNumbers\\[ei2\\] != MIES_member");
}

TEST(MIESKernelReductionDeathTest, SelectedEdgeOnAnUncoveredFace) {
  // A = face 0 called uncovered although AB = edge 9, after its starting dart, is selected.
  BaseLevelPyramid base(3, 2);
  const MAP& map = base.pyramid.GetTopMap();
  std::vector<std::int32_t> numbers(map.EdgeCount(), MIES_unmarked);
  numbers[9] = MIES_member;
  numbers[11] = MIES_excluded;
  const std::vector<bool> covered = {false, true, true};
  EXPECT_DEATH(AssignUntouchedFaces(map, numbers, covered, Indexes{0, 2, 3}),
               "edgeAssociatedRandomNumbers\\[map\\.GetEdgeForDart\\(dart2\\)\\]!=MIES_member");
}

// Properties of the selection on random images, marks and numbers.
//
// After the local maxima: every marked edge is decided, no two selected edges
// border a common face, every excluded edge has a selected neighbour, and the
// covered faces are exactly those that border a selected edge. After the
// attachment: an uncovered face is attached (borders one selected edge) exactly
// when an excluded edge lies on its boundary after its starting dart, and every
// selected edge has a side that borders no other selected edge (stars). The
// builder's kernel holds the selected edges, each on such a side, and applies.
TEST(MIESAddEdgesToContractionKernelTest, RandomSweepKeepsTheSelectionProperties) {
  const int kTrials = 40;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    std::minstd_rand rng(1000 + trial);
    const long width = 3 + trial % 4, height = 2 + trial % 3;
    std::vector<unsigned char> pixels(width * height);
    for (unsigned char& p : pixels) p = static_cast<unsigned char>(rng() % 256);
    BaseLevelPyramid base(width, height, pixels);
    MAP& map = base.NewLevel();

    const INDEX edgeCount = map.EdgeCount();
    std::vector<bool> marks(edgeCount, false);
    std::vector<int> script;
    std::vector<std::int32_t> numbers(edgeCount, MIES_unmarked);
    for (INDEX e = 0; e < edgeCount; ++e) {
      if (map.GetEdgeData(e) == kInfiniteWeight) continue;
      if (trial % 2 == 1 && rng() % 3 == 0) continue;
      marks[e] = true;
      // Half of the trials draw from a tiny range, so that ties are frequent.
      const int number = trial % 4 < 2 ? static_cast<int>(rng() % 4) : static_cast<int>(rng());
      script.push_back(number);
      numbers[e] = number;
    }
    Indexes touchedFaces, touchedFaceIdx;
    TouchedFaces(map, marks, touchedFaces, touchedFaceIdx);

    // Faces of every edge, and which edges are neighbours.
    auto neighbours = [&](INDEX e1, INDEX e2) {
      const Indexes f1 = FacesOfEdge(map, e1), f2 = FacesOfEdge(map, e2);
      return e1 != e2 && (f1[0] == f2[0] || f1[0] == f2[1] || f1[1] == f2[0] || f1[1] == f2[1]);
    };
    auto memberDegree = [&](INDEX f) {
      int degree = 0;
      for (INDEX e = 0; e < edgeCount; ++e) {
        const Indexes fe = FacesOfEdge(map, e);
        if (numbers[e] == MIES_member && (fe[0] == f || fe[1] == f)) ++degree;
      }
      return degree;
    };

    std::vector<bool> covered(touchedFaces.size(), false);
    MIESSelectLocalMaximas(map, numbers, covered, touchedFaceIdx);
    for (INDEX e = 0; e < edgeCount; ++e) {
      if (!marks[e]) {
        ASSERT_EQ(numbers[e], MIES_unmarked);
        continue;
      }
      ASSERT_TRUE(numbers[e] == MIES_member || numbers[e] == MIES_excluded) << "edge " << e;
      bool selectedNeighbour = false;
      for (INDEX e2 = 0; e2 < edgeCount; ++e2) {
        if (numbers[e2] == MIES_member && neighbours(e, e2)) selectedNeighbour = true;
      }
      EXPECT_EQ(selectedNeighbour, numbers[e] == MIES_excluded) << "edge " << e;
    }
    for (std::size_t i = 0; i < touchedFaces.size(); ++i) {
      EXPECT_EQ(covered[i], memberDegree(touchedFaces[i]) == 1) << "face " << touchedFaces[i];
    }

    std::vector<bool> expectAttached(touchedFaces.size(), false);
    for (std::size_t i = 0; i < touchedFaces.size(); ++i) {
      if (covered[i]) continue;
      const INDEX start = map.GetDartForFace(touchedFaces[i]);
      for (INDEX x = map.Phi(start); x != start; x = map.Phi(x)) {
        if (numbers[map.GetEdgeForDart(x)] == MIES_excluded) expectAttached[i] = true;
      }
    }
    AssignUntouchedFaces(map, numbers, covered, touchedFaces);
    std::set<INDEX> members;
    for (INDEX e = 0; e < edgeCount; ++e) {
      if (numbers[e] != MIES_member) continue;
      members.insert(e);
      const Indexes fe = FacesOfEdge(map, e);
      EXPECT_TRUE(memberDegree(fe[0]) == 1 || memberDegree(fe[1]) == 1) << "edge " << e << " inside a long chain";
    }
    for (std::size_t i = 0; i < touchedFaces.size(); ++i) {
      if (covered[i]) continue;
      EXPECT_EQ(memberDegree(touchedFaces[i]), expectAttached[i] ? 1 : 0) << "face " << touchedFaces[i];
    }

    REMOVAL_KERNEL kernel(map);
    ScriptedRandom::Script(script);
    MIESAddEdgesToContractionKernel(map, kernel, touchedFaces, touchedFaceIdx, marks, &ScriptedRandom::Draw);
    EXPECT_EQ(ScriptedRandom::drawn, static_cast<int>(script.size()));
    const Indexes darts = SelectedDarts(kernel);
    std::set<INDEX> kernelEdges;
    for (INDEX d : darts) {
      kernelEdges.insert(map.GetEdgeForDart(d));
      EXPECT_EQ(memberDegree(map.GetFaceForDart(d)), 1) << "dart " << d << " on a face with several kernel edges";
    }
    EXPECT_EQ(kernelEdges, members);
    EXPECT_EQ(kernelEdges.size(), darts.size());
    if (!script.empty()) {
      EXPECT_FALSE(darts.empty());
    }
    ApplyAndCheck(map, kernel);
  }
}

}  // namespace
