/*
 * Checks how the data of merged map faces is worked out: a truncated, size-weighted mean colour,
 * the summed size and the largest contrast. MakeGrid builds a small map with chosen face data and
 * edge weights, a kernel names the edges to contract, and CurrentKernel publishes that kernel
 * through the global pCurrentKernel while the merge runs. The first test calls
 * SetSurvivingFaceData directly, and the second reaches the same results through two rounds of
 * DoApplyRemovalKernel. The remaining tests cover the assertions on bad groups and the text form
 * of a face.
 */
#include "MST/MST_RegionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>
#include <vector>

#include "support/MapChecker.h"

namespace {

typedef T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE> CONTROLLER;
typedef MAP::CContractionIndexChangeInfo RECORD;

// The first channel sits in the low byte: Pack(10, 20, 30) is 10 + 20 * 256 + 30 * 65536 =
// 1971210. Each channel must lie in 0 to 255, or it spills into its neighbour.
INDEX Pack(int c0, int c1, int c2) { return c0 | (c1 << 8) | (c2 << 16); }

/// Points pCurrentKernel at a kernel for the lifetime of the object.
class CurrentKernel {
 public:
  // Only the address is kept, so the kernel has to outlive this object; declare it after the
  // kernel.
  explicit CurrentKernel(const REMOVAL_KERNEL& kernel) { pCurrentKernel = &kernel; }
  // Sets null rather than the earlier value, so two of these must not be nested.
  ~CurrentKernel() { pCurrentKernel = nullptr; }
};

// The contrast is compared exactly, which works because it is picked from the inputs as a maximum
// and not computed.
void ExpectRegion(const FACETYPE& region, int c0, int c1, int c2, INDEX size, double contrast) {
  EXPECT_EQ(region.mColor, Pack(c0, c1, c2));
  EXPECT_EQ(region.mSize, size);
  EXPECT_EQ(region.mInternalContrast, contrast);
}

// The 3 by 3 point grid: pixel faces 0 (0,0), 2 (0,1), 3 (1,0), 4 (1,1),
// background 1. Edges between pixels, with their darts:
//   edge 6: 0|2, dart 12 on face 0, 13 on face 2
//   edge 2: 0|3, dart 5 on face 0, 4 on face 3
//   edge 3: 2|4, dart 7 on face 2, 6 on face 4
//   edge 7: 3|4, dart 14 on face 3, 15 on face 4
// Edges 0, 1, 4, 5 touch the background.
void MakeGrid(MAP& map, const std::vector<std::pair<INDEX, FACETYPE>>& faces,
              const std::vector<std::pair<INDEX, double>>& weights) {
  map.CreateGrid(3, 3, false);
  // Defaults come first and the case's own values after them, so a case lists only what matters to
  // it. Face 1, the background, is left as CreateGrid made it.
  for (INDEX f : {0, 2, 3, 4}) map.GetFaceData(f) = FACETYPE{0, 1, 0.0};
  for (const auto& face : faces) map.GetFaceData(face.first) = face.second;
  // 50.0 exceeds every weight the cases set, so an edge counted by mistake would show up in the
  // contrast.
  for (INDEX e = 0; e < map.EdgeCount(); ++e) map.GetEdgeData(e) = 50.0;
  for (INDEX e : {0, 1, 4, 5}) map.GetEdgeData(e) = kInfiniteWeight;
  for (const auto& weight : weights) map.GetEdgeData(weight.first) = weight.second;
}

struct MergeCase {
  const char* name;
  std::vector<std::pair<INDEX, FACETYPE>> faces;
  std::vector<std::pair<INDEX, double>> weights;
  // One dart for each contracted edge, one fewer than the faces in the group.
  std::vector<INDEX> kernelDarts;
  // The faces that merge, with the survivor first.
  INDEX_LIST group;
  int color[3];
  INDEX size;
  double contrast;
};

// Each colour channel is sum(channel * size) / total size, truncated. In the chain case that is 30
// * 1 / 6 = 5, 60 * 2 / 6 = 20 and 90 * 3 / 6 = 45, and the contrast is the larger weight, 2.5.
TEST(MergeRuleTest, MeanColourTotalSizeAndLargestInnerWeight) {
  const MergeCase cases[] = {
      {"two pixels, averages 10.5 and 30.5 truncated",
       {{0, {Pack(10, 20, 30), 1, 0.0}}, {2, {Pack(11, 20, 31), 1, 0.0}}},
       {{6, 1.23}}, {12}, {2, 0}, {10, 20, 30}, 2, 1.23},
      {"region of three with a black pixel",
       {{2, {Pack(100, 100, 100), 3, 0.5}}, {4, {Pack(0, 0, 0), 1, 0.0}}},
       {{3, 2.0}}, {6}, {2, 4}, {75, 75, 75}, 4, 2.0},
      {"grey stays grey: (7 * 2 + 9) / 3",
       {{0, {Pack(7, 7, 7), 2, 0.0}}, {3, {Pack(9, 9, 9), 1, 0.0}}},
       {{2, 0.75}}, {5}, {3, 0}, {7, 7, 7}, 3, 0.75},
      {"chain A-B-C joined by two kernel edges",
       {{0, {Pack(30, 0, 0), 1, 0.0}}, {2, {Pack(0, 60, 0), 2, 0.0}}, {4, {Pack(0, 0, 90), 3, 0.0}}},
       {{6, 1.5}, {3, 2.5}}, {12, 7}, {4, 0, 2}, {5, 20, 45}, 6, 2.5},
      {"four faces around the centre: the edge left out of the kernel counts",
       {{0, {Pack(4, 0, 0), 1, 0.0}}, {2, {Pack(8, 0, 0), 1, 0.0}}, {3, {Pack(12, 0, 0), 1, 0.0}},
        {4, {Pack(16, 0, 0), 1, 0.0}}},
       {{6, 1.0}, {3, 2.0}, {2, 3.0}, {7, 7.5}}, {12, 7, 4}, {4, 0, 2, 3}, {10, 0, 0}, 4, 7.5},
      {"a later face's contrast above every edge weight",
       {{0, {Pack(0, 0, 0), 1, 9.0}}, {2, {Pack(0, 0, 0), 1, 1.0}}},
       {{6, 1.23}}, {12}, {2, 0}, {0, 0, 0}, 2, 9.0},
      {"the survivor's contrast above every edge weight",
       {{0, {Pack(0, 0, 0), 1, 3.0}}, {2, {Pack(0, 0, 0), 1, 9.0}}},
       {{6, 4.0}}, {12}, {2, 0}, {0, 0, 0}, 2, 9.0},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MAP map;
    MakeGrid(map, c.faces, c.weights);
    REMOVAL_KERNEL kernel(map);
    for (INDEX d : c.kernelDarts) kernel.AddDart(d);
    // Declared after the kernel, so it is destroyed first and the global is cleared while the
    // kernel still exists.
    CurrentKernel current(kernel);

    // No case expects -1, so a field that the merge leaves unwritten fails the check.
    FACETYPE merged{-1, -1, -1.0};
    CONTROLLER::SetSurvivingFaceData(merged, c.group, map);
    ExpectRegion(merged, c.color[0], c.color[1], c.color[2], c.size, c.contrast);

    // The order of the list does not matter.
    INDEX_LIST reversed(c.group.rbegin(), c.group.rend());
    FACETYPE again{-1, -1, -1.0};
    CONTROLLER::SetSurvivingFaceData(again, reversed, map);
    ExpectRegion(again, c.color[0], c.color[1], c.color[2], c.size, c.contrast);
  }
}

// First faces 0 and 3 merge into face 2; the merged region (new face 1) and
// pixel (1, 1) (new face 2) then share two boundary edges: old edge 3
// (weight 2.0, new darts 4 and 5) and old edge 7 (weight 5.0). A kernel
// holding only the first still gives the contrast of the second.
TEST(MergeRuleTest, SecondSharedBoundaryEdgeCountsForTheContrast) {
  MAP map;
  MakeGrid(map,
           {{0, {Pack(10, 10, 10), 1, 0.0}}, {2, {Pack(20, 20, 20), 1, 0.0}}, {3, {Pack(30, 30, 30), 1, 0.0}},
            {4, {Pack(200, 100, 50), 1, 0.0}}},
           {{6, 1.0}, {2, 1.5}, {3, 2.0}, {7, 5.0}});
  {
    // The block ends this kernel before the next is built, because contraction renumbers darts and
    // faces and the second kernel must be made from the new map.
    REMOVAL_KERNEL kernel(map);
    kernel.AddDart(12);  // face 0 into face 2
    kernel.AddDart(4);   // face 3 into face 0
    CurrentKernel current(kernel);
    RECORD change(map, nullptr);
    map.DoApplyRemovalKernel(kernel, change);
  }
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ASSERT_EQ(map.FaceCount(), 3);
  // (10 + 20 + 30) / 3 = 20, and 1.5 is the larger of the two contracted weights, 1.0 and 1.5.
  ExpectRegion(map.GetFaceData(1), 20, 20, 20, 3, 1.5);
  // The second kernel names dart 4 by its new number, so these assertions stop the test if the
  // numbering differs.
  ASSERT_EQ(map.GetFaceForDart(4), 2);
  ASSERT_EQ(map.GetFaceForDart(5), 1);
  ASSERT_EQ(map.GetEdgeData(map.GetEdgeForDart(4)), 2.0);

  {
    REMOVAL_KERNEL kernel(map);
    kernel.AddDart(4);  // face 2 into face 1
    CurrentKernel current(kernel);
    RECORD change(map, nullptr);
    map.DoApplyRemovalKernel(kernel, change);
  }
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ASSERT_EQ(map.FaceCount(), 2);
  // (3 * 20 + 200) / 4, (3 * 20 + 100) / 4, (3 * 20 + 50) / 4 = 27.5
  ExpectRegion(map.GetFaceData(1), 65, 40, 27, 4, 5.0);
}

// Two faces need one joining edge, but the empty kernel supplies none, so the edge count check
// fails. An empty group is stopped by its own check on the list size.
TEST(MergeRuleDeathTest, KernelMustJoinTheGroupAsATree) {
  MAP map;
  MakeGrid(map, {}, {});
  REMOVAL_KERNEL empty(map);
  CurrentKernel current(empty);
  FACETYPE merged{0, 0, 0.0};
  EXPECT_DEATH(CONTROLLER::SetSurvivingFaceData(merged, INDEX_LIST{2, 0}, map), "foundEdges==faceCount-1");
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(CONTROLLER::SetSurvivingFaceData(merged, INDEX_LIST{}, map), "contractedFacesIdxs.size\\(\\)>0");
}

TEST(FaceTypeTextTest, ColourSizeAndContrastInTheStreamFormat) {
  const struct {
    FACETYPE face;
    const char* text;
  } cases[] = {
      {{Pack(16, 16, 16), 1, 0.0}, "F(1052688, 1, 0)"},
      {{Pack(10, 20, 30), 2, 1.23}, "F(1971210, 2, 1.23)"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << c.face;
    EXPECT_EQ(out.str(), c.text);
  }
  // The contrast follows the stream's own format flags, while the two integers are unaffected by
  // them.
  std::ostringstream fixed;
  fixed << std::fixed << std::setprecision(3) << FACETYPE{0, 4, 2.5};
  EXPECT_EQ(fixed.str(), "F(0, 4, 2.500)");
}

}  // namespace
