// Kernel application (three passes and their composed index change) and the
// compaction that builds each pass's map.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "2mapLib/T2Kernel.h"
#include "2mapLib/T2Map.h"
#include "support/MapChecker.h"
#include "support/SmallMaps.h"

namespace {

/// Vertex and face data of the test map: the hooks below record every call
/// and mark the data they produce, so the tests see which groups were merged.
struct VertexTag {
  INDEX mGroupSize;
};
struct Region {
  INDEX mId;
};

struct HookCall {
  INDEX_LIST mGroup;
  INDEX mSourceCount;  // vertex or face count of the map being compacted
  bool operator==(const HookCall& other) const {
    return mGroup == other.mGroup && mSourceCount == other.mSourceCount;
  }
};
std::vector<HookCall> gVertexCalls;
std::vector<HookCall> gFaceCalls;

}  // namespace

typedef T2Map<CEmpty, double, VertexTag, Region> TMAP;

template <>
void T2KernelControllerBase<CEmpty, double, VertexTag, Region>::SetSurvivingVertexData(
    VertexTag& data, const INDEX_LIST& contractedVerticesIdxs, const TMAP& map) {
  gVertexCalls.push_back({contractedVerticesIdxs, map.VertexCount()});
  data.mGroupSize = static_cast<INDEX>(contractedVerticesIdxs.size());
}

// The merged face shows 1000 plus the id of the copy it was handed.
template <>
void T2KernelController<CEmpty, double, VertexTag, Region>::SetSurvivingFaceData(
    Region& data, const INDEX_LIST& contractedFacesIdxs, const TMAP& map) {
  gFaceCalls.push_back({contractedFacesIdxs, map.FaceCount()});
  data.mId += 1000;
}

namespace {

typedef TMAP::REMOVAL_KERNEL REMOVAL;
typedef TMAP::CONTRACTION_KERNEL CONTRACTION;
typedef TMAP::CContractionIndexChangeInfo RECORD;
typedef std::vector<INDEX> V;

/// The values of a map's per-dart array.
V Values(const TMAP::PERMUTATION_ARRAY& array) { return V(array.begin(), array.end()); }
/// Alpha of every dart, stored or computed.
V AlphaValues(const TMAP& map) {
  V alpha(map.DartCount());
  for (INDEX d = 0; d < map.DartCount(); ++d) alpha[d] = map.Alpha(d);
  return alpha;
}

const double kInf = 2147483647.0;

/// Grid of m by n points; face f gets the id f, edge e the weight weights[e]
/// (or 1.0 beyond the list).
void MakeGrid(TMAP& map, long m, long n, const std::vector<double>& weights = {}) {
  map.CreateGrid(m, n, false);
  for (INDEX f = 0; f < map.FaceCount(); ++f) map.GetFaceData(f).mId = f;
  for (INDEX e = 0; e < map.EdgeCount(); ++e) {
    map.GetEdgeData(e) = e < static_cast<INDEX>(weights.size()) ? weights[e] : 1.0;
  }
}

REMOVAL Kernel(const TMAP& map, const V& darts) {
  REMOVAL kernel(map);
  for (INDEX d : darts) kernel.AddDart(d);
  return kernel;
}

V SigmaCycle(const TMAP& map, INDEX start) {
  V cycle;
  INDEX d = start;
  do {
    cycle.push_back(d);
    d = map.Sigma(d);
  } while (d != start);
  return cycle;
}

V FaceStarts(const TMAP& map) {
  V starts;
  for (INDEX f = 0; f < map.FaceCount(); ++f) starts.push_back(map.GetDartForFace(f));
  return starts;
}

V FaceIds(const TMAP& map) {
  V ids;
  for (INDEX f = 0; f < map.FaceCount(); ++f) ids.push_back(map.GetFaceData(f).mId);
  return ids;
}

std::vector<double> Weights(const TMAP& map) {
  std::vector<double> weights;
  for (INDEX e = 0; e < map.EdgeCount(); ++e) weights.push_back(map.GetEdgeData(e));
  return weights;
}

void ExpectCounts(const TMAP& map, INDEX darts, INDEX edges, INDEX vertices, INDEX faces) {
  EXPECT_EQ(map.DartCount(), darts);
  EXPECT_EQ(map.EdgeCount(), edges);
  EXPECT_EQ(map.VertexCount(), vertices);
  EXPECT_EQ(map.FaceCount(), faces);
}

class MapKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gVertexCalls.clear();
    gFaceCalls.clear();
  }
};

// ---------------------------------------------------------------------------
// Kernel application

// The 3 by 3 point grid (faces 0, 2, 3, 4 the pixels, 1 the background) with
// the kernel dart 12, which merges face 0 into face 2 across edge 6.
const std::vector<double> kSmallGridWeights = {kInf, kInf, 1.5, 2.5, kInf, kInf, 0.5, 3.5};

TEST_F(MapKernelTest, TwoPixelMergeRemovalPass) {
  TMAP map;
  MakeGrid(map, 3, 3, kSmallGridWeights);
  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {12}), change);

  ASSERT_TRUE(testsupport::MapIsValid(map));
  ExpectCounts(map, 14, 7, 5, 4);
  EXPECT_EQ(map.GetBackgroundFace(), 0);
  EXPECT_EQ(Values(map.mSigma), (V{8, 2, 1, 7, 0, 12, 5, 11, 4, 10, 13, 3, 6, 9}));
  EXPECT_EQ(FaceStarts(map), (V{1, 2, 4, 6}));
  EXPECT_EQ(FaceIds(map), (V{1, 1002, 3, 4}));
  EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{2, 0}, 5}}));
  EXPECT_TRUE(gVertexCalls.empty());
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::dart), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1, 12, 13}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::edge), (V{0, 1, 2, 3, 4, 5, -1, 6}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::vertex), (V{0, 1, 2, 3, 4}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{-4, 0, 1, 2, 3}));
}

TEST_F(MapKernelTest, TwoPixelMergeAllThreePasses) {
  TMAP map;
  MakeGrid(map, 3, 3, kSmallGridWeights);
  RECORD change(map, nullptr);
  map.ApplyKernel(Kernel(map, {12}), change);

  ASSERT_TRUE(testsupport::MapIsValid(map));
  ExpectCounts(map, 12, 6, 4, 4);
  EXPECT_EQ(map.GetBackgroundFace(), 0);
  EXPECT_EQ(Values(map.mSigma), (V{6, 5, 0, 10, 3, 9, 2, 8, 11, 1, 4, 7}));
  EXPECT_EQ(AlphaValues(map), (V{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10}));
  // Face 1's old starting dart 2 was contracted; the walk from it finds 5.
  EXPECT_EQ(FaceStarts(map), (V{1, 5, 2, 4}));
  EXPECT_EQ(FaceIds(map), (V{1, 1002, 3, 4}));
  // Vertex 1 (the right column, which absorbed the border vertex 1) lost its
  // starting dart 3 to the contraction; the hand-over of dart 3 gives dart 1.
  const V vertexStarts = {map.GetDartForVertex(0), map.GetDartForVertex(1), map.GetDartForVertex(2),
                          map.GetDartForVertex(3)};
  EXPECT_EQ(vertexStarts, (V{0, 1, 3, 7}));
  EXPECT_EQ(map.mVertices[1].mData.mGroupSize, 2);
  EXPECT_EQ(Weights(map), (std::vector<double>{kInf, 1.5, 2.5, kInf, kInf, 3.5}));

  // Faces merge in the first pass only; the last pass merges vertex 1 into 2.
  EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{2, 0}, 5}}));
  EXPECT_EQ(gVertexCalls, (std::vector<HookCall>{{{2, 1}, 5}}));

  EXPECT_EQ(change.GetIdxChangeVector(TMAP::dart), (V{0, 1, -3, -2, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 10, 11}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::edge), (V{0, -2, 1, 2, 3, 4, -1, 5}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::vertex), (V{0, -4, 1, 2, 3}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{-4, 0, 1, 2, 3}));
}

TEST_F(MapKernelTest, EmptyKernelOnAGridChangesNothing) {
  const long sizes[][2] = {{3, 3}, {4, 5}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " by " << size[1]);
    TMAP original, map;
    MakeGrid(original, size[0], size[1]);
    MakeGrid(map, size[0], size[1]);
    RECORD change(map, nullptr);
    map.ApplyKernel(REMOVAL(map), change);
    EXPECT_TRUE(testsupport::MapIsValid(map));
    EXPECT_EQ(map.mSigma, original.mSigma);
    EXPECT_EQ(AlphaValues(map), AlphaValues(original));
    EXPECT_EQ(FaceStarts(map), FaceStarts(original));
    EXPECT_EQ(map.GetBackgroundFace(), 1);
    const INDEX counts[4] = {original.DartCount(), original.EdgeCount(), original.VertexCount(),
                             original.FaceCount()};
    for (int kind = 0; kind < 4; ++kind) {
      V identity(counts[kind]);
      for (INDEX i = 0; i < counts[kind]; ++i) identity[i] = i;
      EXPECT_EQ(change.GetIdxChangeVector(static_cast<TMAP::ELEMENT_TYPE>(kind)), identity) << "kind " << kind;
    }
  }
  EXPECT_TRUE(gFaceCalls.empty());
  EXPECT_TRUE(gVertexCalls.empty());
}

// Faces 0 -> 2 -> 4 on the 3 by 3 point grid (darts 12 and 7): one face under
// face 4's new index 2. The centre and the top and right border vertices are
// left with two darts: the chain 1, 2 merges into vertex 4 along the
// background edges, and vertex 3 into vertex 0, keeping edge 7 (1.5) rather
// than edge 2 (3.0).
TEST_F(MapKernelTest, OwnRecordReceivesTheComposedChange) {
  const struct {
    bool keepLinkChains;
    V vertices, faces;
  } cases[] = {
      {false, {0, -6, -6, -2, 1}, {-6, 0, -6, 1, 2}},
      {true, {0, -4, -6, -2, 1}, {-4, 0, -6, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepLinkChains ? "link chains kept" : "link chains optimised");
    gFaceCalls.clear();
    gVertexCalls.clear();
    TMAP base;
    MakeGrid(base, 3, 3, {kInf, kInf, 3.0, 2.5, kInf, kInf, 0.5, 1.5});
    TMAP level(&base, true, nullptr, c.keepLinkChains);
    level.ApplyKernel(Kernel(level, {12, 7}));

    ASSERT_TRUE(testsupport::MapIsValid(level));
    ExpectCounts(level, 6, 3, 2, 3);
    EXPECT_EQ(level.GetBackgroundFace(), 0);
    EXPECT_EQ(FaceIds(level), (V{1, 3, 1004}));
    EXPECT_EQ(Weights(level), (std::vector<double>{kInf, kInf, 1.5}));
    EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{4, 0, 2}, 5}}));
    EXPECT_EQ(gVertexCalls, (std::vector<HookCall>{{{0, 3}, 5}, {{4, 1, 2}, 5}}));

    const RECORD* record = level.GetContractionIndexChangeInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetIdxChangeVector(TMAP::dart), (V{0, 1, -3, -2, -2, -3, -1, -1, 2, 3, -2, -3, -1, -1, 4, 5}));
    EXPECT_EQ(record->GetIdxChangeVector(TMAP::edge), (V{0, -2, -2, -1, 1, -2, -1, 2}));
    EXPECT_EQ(record->GetIdxChangeVector(TMAP::vertex), c.vertices);
    EXPECT_EQ(record->GetIdxChangeVector(TMAP::face), c.faces);

    // A map without a record of its own gets the same content.
    TMAP plain;
    MakeGrid(plain, 3, 3, {kInf, kInf, 3.0, 2.5, kInf, kInf, 0.5, 1.5});
    plain.ApplyKernel(Kernel(plain, {12, 7}));
    EXPECT_EQ(plain.GetContractionIndexChangeInfo(), nullptr);
    EXPECT_EQ(plain.mSigma, level.mSigma);
    EXPECT_EQ(FaceStarts(plain), FaceStarts(level));
  }
}

struct CleanupCase {
  const char* name;
  testsupport::ROTATIONS (*rotations)();
  std::vector<double> weights;
  INDEX darts, edges, vertices, faces;
  std::vector<double> weightsAfter;
  V dartChange, edgeChange, vertexChange;
};

// An empty kernel on maps with dangling edges and chains of two-dart
// vertices: the second pass prunes, the third contracts each chain to its
// lightest edge; faces keep their indexes.
TEST_F(MapKernelTest, EmptyKernelPrunesAndContracts) {
  const CleanupCase cases[] = {
      // The path goes; the triangle is then a ring found at A with the list
      // [2, 1, 0]: edge 1 stays as a loop, C and B merge into A.
      {"triangle with a dangling path",
       testsupport::TriangleWithPath,
       {3.0, 1.0, 2.0, 0.5, 0.5, 0.5},
       2, 1, 1, 2,
       {1.0},
       {-2, -3, 0, 1, -3, -2, -1, -1, -1, -1, -1, -1},
       {-2, 0, -2, -1, -1, -1},
       {0, -2, -2, -1, -1, -1}},
      {"chain between two vertices with three darts",
       testsupport::ThetaWithChain,
       {7.0, 9.0, 5.0, 3.0, 3.0},
       6, 3, 2, 3,
       {7.0, 9.0, 3.0},
       {0, 1, 2, 3, -2, -3, 4, 5, -3, -2},
       {0, 1, -2, 2, -2},
       {0, 1, -2, -3}},
      {"ring of four",
       testsupport::RingOfFour,
       {4.0, 2.0, 2.0, 3.0},
       2, 1, 1, 2,
       {2.0},
       {-2, -3, -2, -3, 0, 1, -3, -2},
       {-2, -2, 0, -2},
       {0, -2, -3, -2}},
      {"two digons",
       testsupport::Dumbbell,
       {2.0, 1.0, 6.0, 4.0, 4.0},
       6, 3, 2, 3,
       {1.0, 6.0, 4.0},
       {-3, -2, 0, 1, 2, 3, 4, 5, -2, -3},
       {-2, 0, 1, 2, -2},
       {-3, 0, 1, -4}},
  };
  for (const CleanupCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMAP map;
    testsupport::BuildMap(map, c.rotations());
    for (INDEX e = 0; e < map.EdgeCount(); ++e) map.GetEdgeData(e) = c.weights[e];
    const INDEX faceCount = map.FaceCount();
    RECORD change(map, nullptr);
    map.ApplyKernel(REMOVAL(map), change);

    ASSERT_TRUE(testsupport::MapIsValid(map));
    ExpectCounts(map, c.darts, c.edges, c.vertices, c.faces);
    EXPECT_EQ(Weights(map), c.weightsAfter);
    EXPECT_EQ(change.GetIdxChangeVector(TMAP::dart), c.dartChange);
    EXPECT_EQ(change.GetIdxChangeVector(TMAP::edge), c.edgeChange);
    EXPECT_EQ(change.GetIdxChangeVector(TMAP::vertex), c.vertexChange);
    V faces(faceCount);
    for (INDEX f = 0; f < faceCount; ++f) faces[f] = f;
    EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), faces);
    EXPECT_TRUE(gFaceCalls.empty());
    // No vertex with one dart is left, and two darts at a vertex form a loop.
    for (INDEX v = 0; v < map.VertexCount(); ++v) {
      const V darts = SigmaCycle(map, map.GetDartForVertex(v));
      EXPECT_GE(darts.size(), 2u) << "vertex " << v;
      if (darts.size() == 2) {
        EXPECT_EQ(map.Alpha(darts[0]), darts[1]) << "vertex " << v;
      }
    }
  }
}

TEST(MapKernelDeathTest, KernelPreconditionsStopTheProgram) {
  TMAP map;
  MakeGrid(map, 3, 3);
  // Darts 0 and 12 both lie on face 0 and would merge it into faces 1 and 2.
  EXPECT_DEATH(map.ApplyKernel(Kernel(map, {0, 12})), "!indexChangeInfo.IsContracted\\(face, whatFace\\)");

  REMOVAL both(map);
  both.mDartSelected[12] = true;
  both.mDartSelected[13] = true;
  EXPECT_DEATH(map.ApplyKernel(both), "!kernel.mDartSelected\\[Alpha\\(i\\)\\]");

  TMAP other;
  MakeGrid(other, 3, 3);
  EXPECT_DEATH(map.ApplyKernel(Kernel(other, {12})), "&kernel.mMap==this");
}

// ---------------------------------------------------------------------------
// Compaction

TEST_F(MapKernelTest, IdentityRecordCopiesTheMap) {
  TMAP grid;
  MakeGrid(grid, 4, 5, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5});
  // The two-pixel merge of the 3 by 3 point grid: starting darts that are
  // not the smallest ones of their cycles, and the background at face 0.
  TMAP reduced;
  MakeGrid(reduced, 3, 3, kSmallGridWeights);
  RECORD ignored(reduced, nullptr);
  reduced.ApplyKernel(Kernel(reduced, {12}), ignored);
  gFaceCalls.clear();
  gVertexCalls.clear();

  for (const TMAP* source : {&grid, &reduced}) {
    TMAP copy;
    RECORD identity(*source, nullptr);
    copy.InitFromCompacting(*source, identity);
    ASSERT_TRUE(testsupport::MapIsValid(copy));
    EXPECT_EQ(AlphaValues(copy), AlphaValues(*source));
    EXPECT_EQ(copy.mSigma, source->mSigma);
    ASSERT_EQ(copy.DartCount(), source->DartCount());
    for (INDEX d = 0; d < copy.DartCount(); ++d) {
      EXPECT_EQ(copy.GetEdgeForDart(d), source->GetEdgeForDart(d));
      EXPECT_EQ(copy.GetVertexForDart(d), source->GetVertexForDart(d));
      EXPECT_EQ(copy.GetFaceForDart(d), source->GetFaceForDart(d));
    }
    ASSERT_EQ(copy.EdgeCount(), source->EdgeCount());
    for (INDEX e = 0; e < copy.EdgeCount(); ++e) {
      EXPECT_EQ(copy.GetDartForEdge(e), source->GetDartForEdge(e));
      EXPECT_EQ(copy.GetEdgeData(e), source->GetEdgeData(e));
    }
    ASSERT_EQ(copy.VertexCount(), source->VertexCount());
    for (INDEX v = 0; v < copy.VertexCount(); ++v) EXPECT_EQ(copy.GetDartForVertex(v), source->GetDartForVertex(v));
    EXPECT_EQ(FaceStarts(copy), FaceStarts(*source));
    EXPECT_EQ(FaceIds(copy), FaceIds(*source));
    EXPECT_EQ(copy.GetBackgroundFace(), source->GetBackgroundFace());
  }
  EXPECT_TRUE(gFaceCalls.empty());
  EXPECT_TRUE(gVertexCalls.empty());
}

// The same map with the labels of darts 1 and 2 swapped: edges {0, 2} and
// {1, 3}, so that Alpha no longer pairs 2k with 2k + 1. Twice is the identity.
void RelabelAcrossEdges(const TMAP& map, TMAP& result) {
  const INDEX n = map.DartCount();
  V label(n);
  for (INDEX d = 0; d < n; ++d) label[d] = d;
  std::swap(label[1], label[2]);
  for (auto* array : {&result.mAlpha, &result.mSigma, &result.mDartEdges, &result.mDartVertices, &result.mDartFaces}) {
    array->resize(n);
  }
  for (INDEX d = 0; d < n; ++d) {
    result.mAlpha[label[d]] = label[map.Alpha(d)];
    result.mSigma[label[d]] = label[map.Sigma(d)];
    result.mDartEdges[label[d]] = map.GetEdgeForDart(d);
    result.mDartVertices[label[d]] = map.GetVertexForDart(d);
    result.mDartFaces[label[d]] = map.GetFaceForDart(d);
  }
  result.mEdgeData = map.mEdgeData;
  result.mEdgeDarts.resize(map.EdgeCount());
  for (INDEX e = 0; e < map.EdgeCount(); ++e) result.mEdgeDarts[e] = label[map.GetDartForEdge(e)];
  result.mVertices = map.mVertices;
  result.mFaces = map.mFaces;
  for (auto& v : result.mVertices) v.mDart = label[v.mDart];
  for (auto& f : result.mFaces) f.mDart = label[f.mDart];
  result.mBackgroundFaceIndex = map.mBackgroundFaceIndex;
}

// Alpha is computed as d xor 1 only where the map knows that pairing: from
// the grid and from every compaction whose result has it, never for a map
// filled in by hand, which keeps its arrays. Either way the kernel gives the
// same map.
TEST_F(MapKernelTest, AlphaPairingIsKnownOnlyWhereItHolds) {
  TMAP grid;
  MakeGrid(grid, 4, 5, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5});
  TMAP unpaired, byHand;
  RelabelAcrossEdges(grid, unpaired);
  RelabelAcrossEdges(unpaired, byHand);
  ASSERT_TRUE(testsupport::MapIsValid(byHand));
  ASSERT_TRUE(testsupport::MapIsValid(unpaired));
  EXPECT_TRUE(grid.AlphaPairsDarts());
  EXPECT_FALSE(byHand.AlphaPairsDarts());
  EXPECT_FALSE(unpaired.AlphaPairsDarts());

  // Edge 10 (darts 20, 21) lies between two pixels; removing it keeps darts
  // 0 to 3, so the relabelled map stays unpaired after its compactions.
  const V kernelDarts = {20};
  for (TMAP* map : {&grid, &byHand, &unpaired}) {
    RECORD change(*map, nullptr);
    map->ApplyKernel(Kernel(*map, kernelDarts), change);
    ASSERT_TRUE(testsupport::MapIsValid(*map));
    if (!map->AlphaPairsDarts()) {
      for (INDEX d = 0; d < map->DartCount(); ++d) ASSERT_EQ(map->Alpha(d), map->mAlpha[d]) << "dart " << d;
    } else {
      EXPECT_TRUE(map->mAlpha.empty() && map->mDartEdges.empty() && map->mEdgeDarts.empty());
      for (INDEX d = 0; d < map->DartCount(); ++d) ASSERT_EQ(map->Alpha(d), d ^ 1) << "dart " << d;
    }
  }
  EXPECT_TRUE(grid.AlphaPairsDarts());
  EXPECT_TRUE(byHand.AlphaPairsDarts());
  EXPECT_FALSE(unpaired.AlphaPairsDarts());
  EXPECT_EQ(byHand.mSigma, grid.mSigma);
  EXPECT_EQ(FaceStarts(byHand), FaceStarts(grid));
  ExpectCounts(unpaired, grid.DartCount(), grid.EdgeCount(), grid.VertexCount(), grid.FaceCount());

  // Freeing the vertices keeps Alpha readable; its vector goes only where
  // Alpha is computed.
  for (TMAP* map : {&grid, &unpaired}) {
    const V alpha = AlphaValues(*map);
    map->ReleaseVertices();
    ASSERT_EQ(map->DartCount(), static_cast<INDEX>(alpha.size()));
    for (INDEX d = 0; d < map->DartCount(); ++d) ASSERT_EQ(map->Alpha(d), alpha[d]) << "dart " << d;
  }
  EXPECT_TRUE(grid.mAlpha.empty());
  EXPECT_FALSE(unpaired.mAlpha.empty());

  TMAP copy;
  copy = byHand;
  EXPECT_TRUE(copy.AlphaPairsDarts());
  copy.ReduceToRegions();
  EXPECT_FALSE(copy.AlphaPairsDarts());
}

// 3 by 6 points (2 by 5 pixels): face 4 is pixel (0, 3), face 9 pixel (1, 3)
// below it; edge 8 between them has dart 16 on face 9 (its starting dart)
// and dart 17 on face 4.
TEST_F(MapKernelTest, RemovedEdgeMergesFaceFourIntoNine) {
  TMAP map;
  MakeGrid(map, 3, 6);
  const TMAP source(&map);
  // Face 9's boundary after its starting dart: the south dart at point (1, 4).
  ASSERT_EQ(source.Phi(16), 44);
  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {17}), change);

  ASSERT_TRUE(testsupport::MapIsValid(map));
  EXPECT_EQ(map.FaceCount(), 10);
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{0, 1, 2, 3, -11, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(FaceIds(map), (V{0, 1, 2, 3, 5, 6, 7, 8, 1009, 10}));
  EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{9, 4}, 11}}));
  EXPECT_EQ(map.GetBackgroundFace(), 1);
  // Face 9's starting dart was removed: the next dart of its old boundary,
  // 44, becomes its starting dart under its new number 42.
  EXPECT_EQ(map.GetDartForFace(8), 42);
  // The surviving darts of old face 4 name face 9's new index.
  const std::vector<INDEX>& darts = change.GetIdxChangeVector(TMAP::dart);
  INDEX d = source.GetDartForFace(4);
  do {
    if (d != 17) {
      EXPECT_EQ(map.GetFaceForDart(darts[d]), 8) << "old dart " << d;
    }
    d = source.Phi(d);
  } while (d != source.GetDartForFace(4));
}

// 4 by 4 points (3 by 3 pixels: faces 0 2 3 / 4 5 6 / 7 8 9, background 1).
// The kernel merges 2, 4 and the background into 0, the background's corner
// neighbour 9 into the background, and 6 and 8 into 9: a tree of removed
// edges, so the map stays connected. Faces 0 and 9 lose every edge; 8 keeps
// its starting dart 14. In the ring 0, 9, 8, 6, 4, 2, 1, face 8 is the first
// with a surviving dart, which becomes the starting dart of the merged face.
TEST_F(MapKernelTest, SurvivorWithoutBoundaryTakesTheStartOfAMergedFace) {
  TMAP map;
  MakeGrid(map, 4, 4);
  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {27, 6, 1, 23, 17, 36}), change);

  ASSERT_TRUE(testsupport::MapIsValid(map));
  ExpectCounts(map, 28, 14, 12, 4);
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{0, -2, -2, 1, -2, 2, -11, 3, -11, -3}));
  EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{0, 1, 2, 4, 6, 8, 9}, 10}}));
  EXPECT_EQ(map.GetDartForFace(0), 10);  // old dart 14
  EXPECT_EQ(map.GetBackgroundFace(), 0);
}

// One removed edge of the 3 by 3 point grid: the background (face 1) keeps
// its rank among the surviving faces, or, when it merged, the survivor of
// its group becomes the background.
TEST_F(MapKernelTest, BackgroundIndexFollowsTheBackground) {
  const struct {
    INDEX dart;
    V faceChange;
    INDEX background;
  } cases[] = {
      {12, {-4, 0, 1, 2, 3}, 0},  // face 0 into face 2
      {13, {0, 1, -2, 2, 3}, 1},  // face 2 into face 0
      {0, {-3, 0, 1, 2, 3}, 0},   // face 0 into the background
      {1, {0, -2, 1, 2, 3}, 0},   // the background into face 0
      {3, {0, -4, 1, 2, 3}, 1},   // the background into face 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dart " << c.dart);
    TMAP map;
    MakeGrid(map, 3, 3);
    RECORD change(map, nullptr);
    map.DoApplyRemovalKernel(Kernel(map, {c.dart}), change);
    ASSERT_TRUE(testsupport::MapIsValid(map));
    EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), c.faceChange);
    EXPECT_EQ(map.GetBackgroundFace(), c.background);
  }
}

// Contractions on the 4 by 4 point grid. Vertices: 0 = (0,0)+(1,0), 1..3 the
// rest of row 0 ((0,3) with (1,3)), 4 = (1,1), 5 = (1,2), 6 = (2,0)+(3,0),
// 7..9 the rest of row 2, 10 and 11 = (3,1), (3,2). Darts used: 7/8 west and
// east at (1,1), 27/28 north and south there; 9/10 west and east at (1,2),
// 33/34 north and south; 0 east at (0,0), 6 east and 24 south at (1,0);
// 12 east and 25 north at (2,0), 18 east at (3,0); 3, 4, 32 at (0,2); 5 at
// (0,3), 11 and 38 at (1,3); 19 west, 20 east and 31 north at (3,1); 21
// west, 22 east and 37 north at (3,2).
struct ContractionCase {
  const char* name;
  V selected;
  INDEX vertexCount;
  INDEX survivor;    // new index of the merged vertex
  V group;           // old vertices, as handed to the vertex hook
  V cycle;           // new darts around the merged vertex from its start
};

TEST_F(MapKernelTest, ContractedEdgesJoinTheVertexCycles) {
  const ContractionCase cases[] = {
      {"vertex 5 into vertex 2 (dart 33)", {33}, 11, 2, {2, 5}, {3, 9, 32, 10, 4}},
      {"4 into 5 into 3, lower dart first", {8, 10}, 10, 3, {3, 4, 5}, {5, 29, 23, 7, 24, 30, 34}},
      {"5 into 4 into 0, higher dart first", {7, 9}, 10, 0, {0, 4, 5}, {0, 20, 24, 30, 6, 29, 23}},
      // Vertex 4's starting dart 7 is contracted; its hand-over leads to 24,
      // itself contracted, and on to 12 at vertex 6.
      {"6 into 0 into 4, start handed over twice", {6, 25}, 10, 3, {4, 0, 6}, {10, 24, 6, 23, 0, 16}},
      // Vertex 11's start 21 hands over to 19, contracted by the lower dart
      // 18, whose hand-over 25 stays in place when dart 20 is processed.
      {"6 into 10 into 11 along the bottom row", {18, 20}, 10, 9, {11, 6, 10}, {21, 18, 33, 27, 12}},
  };
  for (const ContractionCase& c : cases) {
    SCOPED_TRACE(c.name);
    gVertexCalls.clear();
    TMAP map;
    MakeGrid(map, 4, 4);
    CONTRACTION kernel(map);
    for (INDEX d : c.selected) kernel.AddDart(d);
    RECORD change(map, nullptr);
    map.DoApplyContractionKernel(kernel, change);

    ASSERT_TRUE(testsupport::MapIsValid(map));
    ExpectCounts(map, 40 - 2 * static_cast<INDEX>(c.selected.size()), 20 - static_cast<INDEX>(c.selected.size()),
                 c.vertexCount, 10);
    EXPECT_EQ(SigmaCycle(map, map.GetDartForVertex(c.survivor)), c.cycle);
    EXPECT_EQ(gVertexCalls, (std::vector<HookCall>{{c.group, 12}}));
    EXPECT_EQ(map.mVertices[c.survivor].mData.mGroupSize, static_cast<INDEX>(c.group.size()));
    EXPECT_TRUE(gFaceCalls.empty());
  }
}

// The 3 by 3 point grid after darts 0 and 2 were removed: faces 0 and 2
// merged into the background, which is now face 0, and edge 4 (old edge 6)
// dangles from the leaf vertex 1 (dart 8) to the centre vertex 3
// (darts 1, 10, 2, 9).
void MakeDanglingGrid(TMAP& map) {
  MakeGrid(map, 3, 3);
  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {0, 2}), change);
}

TEST_F(MapKernelTest, DanglingEdgeRemovalDropsItsLeaf) {
  TMAP map;
  MakeDanglingGrid(map);
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ASSERT_EQ(SigmaCycle(map, 8), V{8});
  ASSERT_EQ(map.GetFaceForDart(8), map.GetFaceForDart(9));
  ASSERT_EQ(SigmaCycle(map, map.GetDartForVertex(3)), (V{1, 10, 2, 9}));
  gFaceCalls.clear();

  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {8}), change);
  ASSERT_TRUE(testsupport::MapIsValid(map));
  ExpectCounts(map, 10, 5, 4, 3);
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::vertex), (V{0, -1, 1, 2, 3}));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{0, 1, 2}));
  EXPECT_EQ(SigmaCycle(map, map.GetDartForVertex(2)), (V{1, 8, 2}));
  EXPECT_TRUE(gFaceCalls.empty());
}

// A dart whose edge has its face on both sides merges nothing, so it may
// share its face with a dart that merges it.
TEST_F(MapKernelTest, SameFaceDartBesideAMergingDartIsAccepted) {
  TMAP map;
  MakeDanglingGrid(map);
  gFaceCalls.clear();
  // Dart 1 merges face 0 into face 1 across old edge 2.
  ASSERT_EQ(map.GetFaceForDart(1), 0);
  ASSERT_EQ(map.GetFaceForDart(0), 1);
  RECORD change(map, nullptr);
  map.DoApplyRemovalKernel(Kernel(map, {1, 8}), change);
  ASSERT_TRUE(testsupport::MapIsValid(map));
  EXPECT_EQ(change.GetIdxChangeVector(TMAP::face), (V{-3, 0, 1}));
  EXPECT_EQ(map.GetBackgroundFace(), 0);
  EXPECT_EQ(gFaceCalls, (std::vector<HookCall>{{{1, 0}, 3}}));
}

}  // namespace
