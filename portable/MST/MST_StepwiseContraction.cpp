#include "MST/MST_StepwiseContraction.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>

#include "MST/MST_EdgeSelection.h"
#include "MST/MST_KernelReductionMIES.h"
#include "MST/MST_KernelReductionMIS.h"
#include "MST/MST_LevelOutput.h"
#include "common/Assert.h"

namespace {

const char* StrategyLabel(DECIMATION_STRATEGY strategy) {
  switch (strategy) {
    case MIES:
      return " MIES ";
    case D3P:
      return " D3P ";
    default:
      return " MIS ";
  }
}

double Seconds(std::clock_t from, std::clock_t to) { return (to - from) / 1000000.0; }

}  // namespace

void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& marks, DECIMATION_STRATEGY strategy,
                           const char* outputPattern, int gridHeight, int gridWidth, RANDOM_SOURCE random) {
  std::vector<bool> edgeMarkedForRemoval(marks);
  long count = 0;
  do {
    const std::clock_t t0 = std::clock();
    const long n = pyramid.LevelCount();
    std::cout << " Level " << n << ": ";

    // The new level is what a copy of the top map becomes under the kernel;
    // the kernel is chosen on the top map itself, which the copy would equal,
    // and the new level is built from it directly, without the copy.
    // Making the level reads the top map only; the levels below it are read
    // for their regions from now on (when the pyramid keeps only those).
    pyramid.ReduceLevelsBelowTop();
    const MAP& top = pyramid.GetTopMap();
    Q_ASSERT_MSG(static_cast<std::size_t>(top.EdgeCount()) == edgeMarkedForRemoval.size(),
                 "map.EdgeCount()==edgeMarkedForRemoval.size()");
    MAP* map = new MAP(nullptr, false, nullptr, pyramid.mKeepLinkChains);
    {
      REMOVAL_KERNEL kernel(top);
      {
        // The touched faces serve the kernel builder only; they are freed
        // before the kernel is applied.
        std::vector<INDEX> touchedFaces, touchedFaceIdx;
        GetTouchedFacesAndTheirIndexes(top, edgeMarkedForRemoval, touchedFaces, touchedFaceIdx);
        if (strategy == MIES) {
          MIESAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
        } else {
          MISAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
        }
      }
      const std::clock_t t1 = std::clock();
      std::cout << StrategyLabel(strategy) << Seconds(t0, t1) << "s";

      const std::clock_t t2 = std::clock();
      pCurrentKernel = &kernel;
      map->InitFromKernelRemoval(top, kernel, pyramid.mTrackIndexChangeFor);
      // The rest of the step reads the top map's edges and faces only.
      pyramid.ReleaseTopVertices();
      map->FinishKernelApplication();
      pCurrentKernel = nullptr;
      const std::clock_t t3 = std::clock();
      std::cout << ", Kernel " << Seconds(t2, t3) << "s";
    }
    pyramid.AddLevel(map);

    char name[1024];
    const int length = std::snprintf(name, sizeof name, outputPattern, static_cast<int>(pyramid.LevelCount() - 1));
    Q_ASSERT_MSG(length >= 0 && length <= 1019, "formatted segment-index name fits its buffer");
    std::snprintf(name + length, sizeof name - length, ".bsi");
    // A failed write is reported on a line of its own, after the progress line.
    std::ostringstream failures;
    std::streambuf* progress = std::cout.rdbuf(failures.rdbuf());
    SavePyramidTopLevel_toSegmentIndexFile(name, pyramid, gridHeight, gridWidth);
    AddSegmentIndexFile_toIndexFilesList(name, outputPattern);
    std::cout.rdbuf(progress);

    count = GetSurvivingEdges(pyramid, edgeMarkedForRemoval);
    const std::clock_t t4 = std::clock();
    std::cout << ", Total " << Seconds(t0, t4) << "s " << ", Faces left " << map->FaceCount() << std::endl
              << failures.str();
  } while (count > 0 && strategy != D3P);
}
