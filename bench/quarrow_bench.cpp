// The hot steps of one pyramid build, each timed alone on the 481 x 321 colour
// sample: grid construction, the base level from the image, one kernel
// application of the first MIS pass, the compaction of its removal pass,
// painting a level and writing a segment-index file.
//
// Every benchmark reports items per second as pixels per second, so results of
// differently sized inputs stay comparable.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "MST/MST_BaseGrid.h"
#include "MST/MST_BuildPyrForImage.h"
#include "MST/MST_segm_file_io.h"
#include "common/Assert.h"
#include "image/image.h"

namespace {

const char kSample[] = QUARROW_SAMPLES_DIR "/coffee_481x321.ppm";

/// A scripted random source: a fixed linear congruential sequence, restarted
/// before every use, so the kernel is the same on every machine and run.
std::uint32_t scriptState = 0;
void RestartScript() { scriptState = 20240601u; }
int ScriptedRandom() {
  scriptState = scriptState * 1664525u + 1013904223u;
  return static_cast<int>(scriptState >> 1);
}

/// The sample, its base level, the removal kernel of the first MIS pass on
/// that level (as its selection bits), and a pyramid whose top level 1 is the
/// result of applying that kernel, as the contraction loop's first pass makes
/// it. Built once, on first use.
struct CFirstPass {
  image::TImage<unsigned char> mImage;
  PYRAMID mPyramid;
  long mGridHeight = 0;
  long mGridWidth = 0;
  std::vector<bool> mKernelSelection;

  CFirstPass() {
    const bool loaded = image::LoadImage(kSample, mImage);
    Q_ASSERT_MSG(loaded, "the benchmark sample loads");
    k = 300;
    mPyramid.Reset(true, false, false, false, false);
    const bool built = InitPyramidFromImage(mPyramid, mImage.Width(), mImage.Height(), mImage.PixelDimension(),
                                            mImage.Data(), mGridHeight, mGridWidth);
    Q_ASSERT_MSG(built, "the sample's base level is built");

    std::vector<bool> marks;
    MarkCandidateEdges(Base(), marks);
    BoruvkaFilterEdges(Base(), marks);
    ContrastFilterEdges(Base(), marks);

    MAP* level = new MAP(&mPyramid.GetTopMap(), true, mPyramid.mTrackIndexChangeFor, mPyramid.mKeepLinkChains);
    mPyramid.AddLevel(level);
    std::vector<INDEX> touchedFaces, touchedFaceIdx;
    GetTouchedFacesAndTheirIndexes(*level, marks, touchedFaces, touchedFaceIdx);
    REMOVAL_KERNEL kernel(*level);
    RestartScript();
    MISAddEdgesToContractionKernel(*level, kernel, touchedFaces, touchedFaceIdx, marks, ScriptedRandom);
    mKernelSelection = kernel.mDartSelected;

    pCurrentKernel = &kernel;
    level->ApplyKernel(kernel);
    pCurrentKernel = nullptr;
  }

  const MAP& Base() const { return mPyramid.GetMapAtLevel(0); }
  long Pixels() const { return mImage.Width() * mImage.Height(); }
};

const CFirstPass& FirstPass() {
  static const CFirstPass pass;
  return pass;
}

void CountPixels(benchmark::State& state, long pixels) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
}

// The map of the sample's point grid, 322 by 482 points.
void BM_CreateGrid(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  for (auto _ : state) {
    MAP map;
    map.CreateGrid(pass.mGridHeight, pass.mGridWidth, false);
    benchmark::DoNotOptimize(map.DartCount());
  }
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_CreateGrid)->Unit(benchmark::kMillisecond);

// The whole base level: grid, region data and edge weights.
void BM_InitPyramidFromImage(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  PYRAMID pyramid;
  long gridHeight = 0, gridWidth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pyramid.Reset(true, false, false, false, false);
    state.ResumeTiming();
    const bool built = InitPyramidFromImage(pyramid, pass.mImage.Width(), pass.mImage.Height(),
                                            pass.mImage.PixelDimension(), pass.mImage.Data(), gridHeight, gridWidth);
    if (!built) state.SkipWithError("the base level was refused");
  }
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_InitPyramidFromImage)->Unit(benchmark::kMillisecond);

// One pass's level: the copy of the base map with its index change record,
// then the first MIS kernel applied to it (removal, dangling edges, chains,
// each with its compaction).
void BM_ApplyKernel(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  const PYRAMID& pyramid = pass.mPyramid;
  INDEX facesLeft = 0;
  for (auto _ : state) {
    MAP level(&pass.Base(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
    REMOVAL_KERNEL kernel(level);
    kernel.mDartSelected = pass.mKernelSelection;
    pCurrentKernel = &kernel;
    level.ApplyKernel(kernel);
    pCurrentKernel = nullptr;
    facesLeft = level.FaceCount();
    benchmark::DoNotOptimize(facesLeft);
  }
  CountPixels(state, pass.Pixels());
  state.counters["faces_left"] = facesLeft;
}
BENCHMARK(BM_ApplyKernel)->Unit(benchmark::kMillisecond);

// The base level read from the pixels: the grid's numbering and the edge weights.
void BM_BaseGrid(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  for (auto _ : state) {
    const CBaseGrid grid(pass.mImage.Width(), pass.mImage.Height(), pass.mImage.PixelDimension(),
                         pass.mImage.Data());
    benchmark::DoNotOptimize(grid.GetEdgeData(0));
  }
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_BaseGrid)->Unit(benchmark::kMillisecond);

// The same level 1 as BM_ApplyKernel makes, made from the base grid instead
// of a copy of the base map.
void BM_Level1FromGrid(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  const CBaseGrid grid(pass.mImage.Width(), pass.mImage.Height(), pass.mImage.PixelDimension(), pass.mImage.Data());
  CGridKernel kernel(grid);
  kernel.mDartSelected = pass.mKernelSelection;
  INDEX facesLeft = 0;
  for (auto _ : state) {
    PYRAMID pyramid;
    pyramid.Reset(true, false, true, false, false, keep_regions_below_top);
    {
      const CGridKernelInProgress inProgress(kernel);
      pyramid.AddLevelFromSource(grid, kernel.mDartSelected);
    }
    facesLeft = pyramid.GetTopMap().FaceCount();
    benchmark::DoNotOptimize(facesLeft);
  }
  CountPixels(state, pass.Pixels());
  state.counters["faces_left"] = facesLeft;
}
BENCHMARK(BM_Level1FromGrid)->Unit(benchmark::kMillisecond);

// The removal pass of that kernel alone: marking what goes and compacting the
// map, the merge rule included; the copy it works on is made untimed.
void BM_Compaction(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  typedef MAP::CContractionIndexChangeInfo CHANGE;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<MAP>(&pass.Base());
    auto kernel = std::make_unique<REMOVAL_KERNEL>(*level);
    kernel->mDartSelected = pass.mKernelSelection;
    auto change = std::make_unique<CHANGE>(*level, nullptr);
    state.ResumeTiming();

    pCurrentKernel = kernel.get();
    level->DoApplyRemovalKernel(*kernel, *change);
    pCurrentKernel = nullptr;
    benchmark::DoNotOptimize(level->FaceCount());

    state.PauseTiming();
    change.reset();
    kernel.reset();
    level.reset();
    state.ResumeTiming();
  }
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond);

// Painting level 1 in its regions' mean colours; level 1 is the top, so its
// face change from the base is composed on every call.
void BM_SavePyramidLevel_toImage(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  image::TImage<unsigned char> levelImage;
  for (auto _ : state) {
    SavePyramidLevel_toImage(pass.mPyramid, 1, pass.mGridHeight, pass.mGridWidth, levelImage);
    benchmark::DoNotOptimize(levelImage.Data());
  }
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_SavePyramidLevel_toImage)->Unit(benchmark::kMillisecond);

// Writing level 1's segment-index file into a temporary folder.
void BM_SavePyramidTopLevel_toSegmentIndexFile(benchmark::State& state) {
  const CFirstPass& pass = FirstPass();
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarrow-bench-XXXXXX";
  if (!mkdtemp(&folder[0])) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = folder + "/level_001.ppm.bsi";
  for (auto _ : state) {
    if (!SavePyramidTopLevel_toSegmentIndexFile(file.c_str(), pass.mPyramid, pass.mGridHeight, pass.mGridWidth)) {
      state.SkipWithError("the segment-index file was not written");
      break;
    }
  }
  std::remove(file.c_str());
  rmdir(folder.c_str());
  CountPixels(state, pass.Pixels());
}
BENCHMARK(BM_SavePyramidTopLevel_toSegmentIndexFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
