/*
 * Builds pyramid levels from a set of marked edges, one level per pass. The marks must match the
 * top map edge for edge, so each pass has a fixed order: fill the kernel from the current top, add
 * the level, offer it to the sink, then recompute the marks for the new top. The progress line is
 * gathered along the way and handed over last.
 */
#include "MST/MST_StepwiseContraction.h"

#include <sstream>

#include "MST/MST_EdgeSelection.h"
#include "MST/MST_KernelReductionMIES.h"
#include "MST/MST_KernelReductionMIS.h"
#include "MST/MST_LevelFiles.h"
#include "common/Assert.h"
#include "common/Stopwatch.h"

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

}  // namespace

void SelectKernel(const MAP& top, const std::vector<bool>& edgeMarkedForRemoval, DECIMATION_STRATEGY strategy,
                  RANDOM_SOURCE random, REMOVAL_KERNEL& kernel) {
  std::vector<INDEX> touchedFaces, touchedFaceIdx;
  GetTouchedFacesAndTheirIndexes(top, edgeMarkedForRemoval, touchedFaces, touchedFaceIdx);
  if (strategy == MIES) {
    MIESAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
  } else {
    MISAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
  }
}

void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& marks, const CBuildContext& context) {
  Q_ASSERT(context.mLines != nullptr);
  CBuildLines& lines = *context.mLines;
  const CStopwatch clock(context.mWallClockTimes);
  // A working copy, because each pass rewrites the marks for the new top map.
  std::vector<bool> edgeMarkedForRemoval(marks);
  long count = 0;
  do {
    const double t0 = clock.Now();
    std::ostringstream line;
    line << " Level " << pyramid.LevelCount() << ": ";
    {
      // Refers to the map on top before this pass adds a level. The block ends its use there, and
      // later lines ask the pyramid again.
      const MAP& top = pyramid.GetTopMap();
      Q_ASSERT_MSG(static_cast<std::size_t>(top.EdgeCount()) == edgeMarkedForRemoval.size(),
                   "map.EdgeCount()==edgeMarkedForRemoval.size()");
      REMOVAL_KERNEL kernel(top);
      SelectKernel(top, edgeMarkedForRemoval, context.mStrategy, context.mRandom, kernel);
      const double t1 = clock.Now();
      line << StrategyLabel(context.mStrategy) << t1 - t0 << "s";

      const double t2 = clock.Now();
      {
        const CKernelInProgress inProgress(kernel);
        pyramid.AddLevelFromKernel(kernel);
      }
      line << ", Kernel " << clock.Now() - t2 << "s";
    }

    // The ticket is reserved before the sink runs, but its text is set at the end of the pass,
    // when the total time and the face count are known.
    const CBuildLines::TICKET ticket = lines.Reserve();
    if (context.mSink.mOnLevel) {
      context.mSink.mOnLevel(pyramid, lines, ticket);
    } else {
      lines.Complete(ticket, {});
    }
    // Must follow AddLevelFromKernel: the count it returns for the new top decides whether another
    // pass runs.
    count = GetSurvivingEdges(pyramid, edgeMarkedForRemoval);
    line << ", Total " << clock.Now() - t0 << "s " << ", Faces left " << pyramid.GetTopMap().FaceCount();
    lines.SetText(ticket, line.str());
  } while (count > 0 && context.mStrategy != D3P);
}

void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& marks, DECIMATION_STRATEGY strategy,
                           const char* outputPattern, int gridHeight, int gridWidth, RANDOM_SOURCE random) {
  // The sizes go in width first and one smaller: gridHeight 101 and gridWidth 201 become 200, 100.
  CRunOfItsOwn run(outputPattern, gridWidth - 1, gridHeight - 1, strategy, "bc", random);
  DoStepwiseContraction(pyramid, marks, run.mContext);
}
