// Building a level straight from the top map, and pyramids that keep only
// the regions of their lower levels: both must give what the plain way gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_EdgeSelection.h"
#include "MST/MST_KernelReductionMIES.h"
#include "MST/MST_KernelReductionMIS.h"
#include "MST/MST_ContractionLoop.h"
#include "support/MapChecker.h"
#include "support/RunFixtures.h"

namespace {

/// A deterministic noisy colour image, so that levels merge unevenly.
std::vector<unsigned char> NoisyImage(long width, long height, unsigned seed) {
  std::vector<unsigned char> pixels(width * height * 3);
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<unsigned char>((seed >> 16) % 64 + ((&p - pixels.data()) % 7) * 20);
  }
  return pixels;
}

unsigned gSeed = 1;
int Lcg() {
  gSeed = gSeed * 1103515245u + 12345u;
  return static_cast<int>((gSeed >> 1) & 0x7fffffff);
}

void ExpectSameMaps(const MAP& a, const MAP& b) {
  ASSERT_EQ(a.DartCount(), b.DartCount());
  EXPECT_EQ(a.mSigma, b.mSigma);
  EXPECT_EQ(a.mAlpha, b.mAlpha);
  ASSERT_EQ(a.EdgeCount(), b.EdgeCount());
  ASSERT_EQ(a.VertexCount(), b.VertexCount());
  ASSERT_EQ(a.FaceCount(), b.FaceCount());
  EXPECT_EQ(a.GetBackgroundFace(), b.GetBackgroundFace());
  for (INDEX d = 0; d < a.DartCount(); ++d) {
    ASSERT_EQ(a.GetEdgeForDart(d), b.GetEdgeForDart(d));
    ASSERT_EQ(a.GetVertexForDart(d), b.GetVertexForDart(d));
    ASSERT_EQ(a.GetFaceForDart(d), b.GetFaceForDart(d));
  }
  for (INDEX e = 0; e < a.EdgeCount(); ++e) {
    ASSERT_EQ(a.GetDartForEdge(e), b.GetDartForEdge(e));
    ASSERT_EQ(a.GetEdgeData(e), b.GetEdgeData(e));
  }
  for (INDEX v = 0; v < a.VertexCount(); ++v) ASSERT_EQ(a.GetDartForVertex(v), b.GetDartForVertex(v));
  for (INDEX f = 0; f < a.FaceCount(); ++f) {
    ASSERT_EQ(a.GetDartForFace(f), b.GetDartForFace(f));
    ASSERT_EQ(a.GetFaceData(f).mColor, b.GetFaceData(f).mColor);
    ASSERT_EQ(a.GetFaceData(f).mSize, b.GetFaceData(f).mSize);
    ASSERT_EQ(a.GetFaceData(f).mInternalContrast, b.GetFaceData(f).mInternalContrast);
  }
}

/// The Boruvka step's marks on a map and the faces they touch.
void BoruvkaMarks(const MAP& map, std::vector<bool>& marks, std::vector<INDEX>& touchedFaces,
                  std::vector<INDEX>& touchedFaceIdx) {
  MarkCandidateEdges(map, marks);
  BoruvkaFilterEdges(map, marks);
  GetTouchedFacesAndTheirIndexes(map, marks, touchedFaces, touchedFaceIdx);
}

// Over several levels of a real build, with both kernel builders and every
// memory policy: the level the pyramid makes from the top map directly
// equals a copy of the top map reduced in place, content and index change
// record alike.
TEST(AddLevelFromKernelTest, EqualsACopyReducedByTheKernel) {
  for (int strategy = 0; strategy < 2; ++strategy) {
    for (LEVEL_MEMORY memory : {keep_whole_levels, keep_regions_below_top, keep_top_levels}) {
      SCOPED_TRACE(testing::Message() << (strategy == 0 ? "MIS" : "MIES") << ", memory policy " << memory);
      PYRAMID pyramid;
      pyramid.Reset(true, false, true, false, false, memory);
      const std::vector<unsigned char> pixels = NoisyImage(23, 17, 7);
      long gridHeight = 0, gridWidth = 0;
      ASSERT_TRUE(InitPyramidFromImage(pyramid, 23, 17, 3, pixels.data(), gridHeight, gridWidth));
      gSeed = 3;
      for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const MAP& top = pyramid.GetTopMap();
        std::vector<bool> marks;
        std::vector<INDEX> touchedFaces, touchedFaceIdx;
        BoruvkaMarks(top, marks, touchedFaces, touchedFaceIdx);
        if (touchedFaces.empty()) break;

        REMOVAL_KERNEL kernel(top);
        const unsigned seed = gSeed;
        if (strategy == 0) MISAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, marks, Lcg);
        else MIESAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, marks, Lcg);

        // The plain way: a copy of the top map and a kernel made for the copy.
        MAP copy(&top, true, pyramid.mTrackIndexChangeFor, false);
        REMOVAL_KERNEL copyKernel(copy);
        gSeed = seed;
        if (strategy == 0) MISAddEdgesToContractionKernel(copy, copyKernel, touchedFaces, touchedFaceIdx, marks, Lcg);
        else MIESAddEdgesToContractionKernel(copy, copyKernel, touchedFaces, touchedFaceIdx, marks, Lcg);
        ASSERT_EQ(copyKernel.mDartSelected, kernel.mDartSelected);
        {
          const CKernelInProgress inProgress(copyKernel);
          copy.ApplyKernel(copyKernel);
        }
        {
          const CKernelInProgress inProgress(kernel);
          pyramid.AddLevelFromKernel(kernel);
        }
        const MAP& direct = pyramid.GetTopMap();
        ExpectSameMaps(direct, copy);
        EXPECT_TRUE(testsupport::MapIsValid(direct));
        ASSERT_NE(direct.GetContractionIndexChangeInfo(), nullptr);
        for (int kind = 0; kind < 4; ++kind) {
          const auto etype = static_cast<MAP::ELEMENT_TYPE>(kind);
          EXPECT_EQ(direct.GetContractionIndexChangeInfo()->GetIdxChangeVector(etype),
                    copy.GetContractionIndexChangeInfo()->GetIdxChangeVector(etype));
        }
      }
      EXPECT_EQ(pyramid.LevelCount(), 7);
    }
  }
}

/// The kernel applied the literal way: the removal pass, then the removal
/// of the dangling edges it left, then the contraction of the chains of
/// two-dart vertices, each compacted, their records composed.
void ApplyPassByPass(MAP& map, const REMOVAL_KERNEL& kernel, MAP::CContractionIndexChangeInfo& change) {
  map.DoApplyRemovalKernel(kernel, change);
  REMOVAL_KERNEL hanging(map);
  hanging.AddHangingEdges();
  MAP::CContractionIndexChangeInfo pruned(map, nullptr);
  map.DoApplyRemovalKernel(hanging, pruned);
  change += pruned;
  MAP::CONTRACTION_KERNEL chains(map);
  chains.AddSigma2Cycles();
  MAP::CContractionIndexChangeInfo contracted(map, nullptr);
  map.DoApplyContractionKernel(chains, contracted);
  change += contracted;
}

// Every level of whole builds (grey and colour samples, every reduction,
// random filtering before and after the Boruvka step, no Boruvka step at
// all, link chains kept or shortened): the one-pass build of a level equals
// the three passes one after the other on a copy of the map below, map and
// record of all four kinds alike.
TEST(KernelApplicationTest, OnePassBuildEqualsThePassesOneAfterTheOther) {
  struct Case {
    const char* sample;
    DECIMATION_STRATEGY strategy;
    const char* steps;
    std::int32_t k;
    bool keepLinkChains;
  } cases[] = {{"rocket_64x43.ppm", MIS, "bc", 300, false},   {"camera_48x48.pgm", MIES, "bc", 300, false},
               {"chelsea_48x32.ppm", D3P, "bc", 120, true},   {"coffee_60x40.ppm", MIS, "r0.3bcr0.5", 300, false},
               {"clock_64x48.pgm", MIES, "r0.2b", 300, true}, {"chelsea_48x32.ppm", MIS, "c", 1000, false},
               {"rocket_64x43.ppm", MIES, "", 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample << ", strategy " << c.strategy << ", -s " << c.steps << ", K "
                                    << c.k << (c.keepLinkChains ? ", link chains kept" : ""));
    const runfixtures::CImageFixture image = runfixtures::Sample(c.sample);
    ASSERT_FALSE(image.pixels.empty());
    PYRAMID pyramid;
    pyramid.Reset(true, true, true, true, c.keepLinkChains);
    long gridHeight = 0, gridWidth = 0;
    ASSERT_TRUE(InitPyramidFromImage(pyramid, image.width, image.height, image.pixelDimension,
                                     image.pixels.data(), gridHeight, gridWidth));
    CBuildLines lines(nullptr, nullptr);
    CBuildContext context;
    context.mK = c.k;
    context.mStrategy = c.strategy;
    context.mStepCommands = c.steps;
    context.mLines = &lines;
    context.mRandom = Lcg;
    gSeed = 11;
    int levels = 0;
    // The contraction loop, with every pass checked against its copy.
    for (;;) {
      std::vector<bool> marks;
      MarkCandidateEdges(pyramid.GetTopMap(), marks);
      const char* cursor = c.steps;
      char command = 0;
      double parameter = 0.0;
      GetNextStepCharAndParameter(cursor, command, parameter);
      if (command == 'r') {
        RandomFilterEdges(marks, parameter, Lcg);
        GetNextStepCharAndParameter(cursor, command, parameter);
      }
      if (command == 'b') {
        BoruvkaFilterEdges(pyramid.GetTopMap(), marks);
        GetNextStepCharAndParameter(cursor, command, parameter);
      }
      if (command == 'r') {
        RandomFilterEdges(marks, parameter, Lcg);
        GetNextStepCharAndParameter(cursor, command, parameter);
      }
      if (command == 'c') ContrastFilterEdges(pyramid.GetTopMap(), marks, c.k);
      if (std::find(marks.begin(), marks.end(), true) == marks.end()) break;
      long count = 0;
      do {
        const MAP& top = pyramid.GetTopMap();
        REMOVAL_KERNEL kernel(top);
        SelectKernel(top, marks, c.strategy, Lcg, kernel);
        MAP copy(&top, true, pyramid.mTrackIndexChangeFor, c.keepLinkChains);
        REMOVAL_KERNEL copyKernel(copy);
        copyKernel.mDartSelected = kernel.mDartSelected;
        MAP::CContractionIndexChangeInfo change(copy, nullptr);
        {
          const CKernelInProgress inProgress(copyKernel);
          ApplyPassByPass(copy, copyKernel, change);
        }
        *copy.GetContractionIndexChangeInfo() += change;
        if (!c.keepLinkChains) copy.GetContractionIndexChangeInfo()->OptimizeLinks();
        {
          const CKernelInProgress inProgress(kernel);
          pyramid.AddLevelFromKernel(kernel);
        }
        ++levels;
        SCOPED_TRACE(testing::Message() << "level " << levels);
        const MAP& made = pyramid.GetTopMap();
        ASSERT_NO_FATAL_FAILURE(ExpectSameMaps(made, copy));
        ASSERT_TRUE(testsupport::MapIsValid(made));
        for (int kind = 0; kind < 4; ++kind) {
          const auto etype = static_cast<MAP::ELEMENT_TYPE>(kind);
          ASSERT_EQ(made.GetContractionIndexChangeInfo()->GetIdxChangeVector(etype),
                    copy.GetContractionIndexChangeInfo()->GetIdxChangeVector(etype))
              << "kind " << kind;
        }
        count = GetSurvivingEdges(pyramid, marks);
      } while (count > 0 && c.strategy != D3P);
    }
    EXPECT_GT(levels, 5);
  }
}

/// The pyramid reset for a build under `memory`, with the base level of a
/// 19 by 13 noisy colour image.
void StartOnNoise(PYRAMID& pyramid, LEVEL_MEMORY memory) {
  const std::vector<unsigned char> pixels = NoisyImage(19, 13, 11);
  pyramid.Reset(true, false, true, false, false, memory);
  long gridHeight = 0, gridWidth = 0;
  ASSERT_TRUE(InitPyramidFromImage(pyramid, 19, 13, 3, pixels.data(), gridHeight, gridWidth));
}

/// The next level of a pyramid: the Boruvka marks of its top map reduced
/// by MIS with the numbers of Lcg.
void AddBoruvkaLevel(PYRAMID& pyramid) {
  const MAP& top = pyramid.GetTopMap();
  std::vector<bool> marks;
  std::vector<INDEX> touchedFaces, touchedFaceIdx;
  BoruvkaMarks(top, marks, touchedFaces, touchedFaceIdx);
  REMOVAL_KERNEL kernel(top);
  MISAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, marks, Lcg);
  const CKernelInProgress inProgress(kernel);
  pyramid.AddLevelFromKernel(kernel);
}

// A pyramid that keeps only regions below its two top levels paints the same
// levels: face data, face counts and base-to-level face changes are kept.
TEST(ReduceToRegionsTest, LowerLevelsKeepTheirRegions) {
  PYRAMID whole, reduced;
  for (PYRAMID* pyramid : {&whole, &reduced}) {
    StartOnNoise(*pyramid, pyramid == &whole ? keep_whole_levels : keep_regions_below_top);
    gSeed = 5;
    for (int level = 1; level <= 5; ++level) AddBoruvkaLevel(*pyramid);
  }
  ASSERT_EQ(reduced.LevelCount(), 6);
  ASSERT_EQ(whole.LevelCount(), 6);
  const long top = reduced.LevelCount() - 1;
  for (long level = 0; level <= top; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const MAP& r = reduced.GetMapAtLevel(level);
    const MAP& w = whole.GetMapAtLevel(level);
    // Levels below the one the last level was made from keep only regions.
    EXPECT_EQ(r.DartCount() == 0, level < top - 1);
    ASSERT_EQ(r.FaceCount(), w.FaceCount());
    for (INDEX f = 0; f < r.FaceCount(); ++f) ASSERT_EQ(r.GetFaceData(f).mColor, w.GetFaceData(f).mColor);
    std::vector<INDEX> a, b;
    reduced.GetLevelToLevelIndexChange(MAP::face, 0, level, a);
    whole.GetLevelToLevelIndexChange(MAP::face, 0, level, b);
    EXPECT_EQ(a, b);
  }
  std::vector<INDEX> change;
  reduced.GetLevelToLevelIndexChange(MAP::edge, top - 1, top, change);
  EXPECT_EQ(change.size(), static_cast<std::size_t>(reduced.GetMapAtLevel(top - 1).EdgeCount()));
  EXPECT_DEATH(reduced.GetLevelToLevelIndexChange(MAP::edge, top - 2, top, change),
               "levels reduced to their regions keep only their face changes");
}

// A pyramid that keeps only its two top levels makes the same levels and
// the same face changes, taken one level after another, while the levels
// below keep nothing, not even their records.
TEST(KeepTopLevelsTest, LowerLevelsKeepNothing) {
  PYRAMID whole, top;
  StartOnNoise(whole, keep_whole_levels);
  StartOnNoise(top, keep_top_levels);
  gSeed = 5;
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const unsigned seed = gSeed;
    AddBoruvkaLevel(whole);
    gSeed = seed;
    AddBoruvkaLevel(top);
    ExpectSameMaps(top.GetTopMap(), whole.GetTopMap());
    EXPECT_EQ(top.BaseToLevelFaceChange(level), whole.BaseToLevelFaceChange(level));
    std::vector<INDEX> a, b;
    top.GetLevelToLevelIndexChange(MAP::edge, level - 1, level, a);
    whole.GetLevelToLevelIndexChange(MAP::edge, level - 1, level, b);
    EXPECT_EQ(a, b);
  }
  const long last = top.LevelCount() - 1;
  ASSERT_EQ(last, 5);
  for (long level = 0; level < last; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const MAP& map = top.GetMapAtLevel(level);
    // The level the top was made from keeps what the next step reads.
    EXPECT_EQ(map.FaceCount() == 0, level < last - 1);
    EXPECT_EQ(map.GetContractionIndexChangeInfo(), nullptr);
  }
  std::vector<INDEX> change;
  EXPECT_DEATH(top.GetLevelToLevelIndexChange(MAP::face, last - 2, last, change),
               "levels below the top keep no records under keep_top_levels");
  EXPECT_DEATH(top.BaseToLevelFaceChange(last - 1), "levels below the top keep no records under keep_top_levels");
}

}  // namespace
