/*
 * Builds pyramid levels by repeated contraction until no marked edge is left. Each pass selects a
 * kernel from the marks, adds the level it gives, hands that level to the sink and carries the
 * marks up to the new level's edges, where the next pass starts. The first pass can start from the
 * top map or from the base grid; later ones always use the top map. The marks and the count
 * returned by one pass are the input of the next, so they must stay together.
 */
#include "MST/MST_StepwiseContraction.h"

#include <sstream>

#include "MST/MST_BaseGrid.h"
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
    // Any other value is labelled MIS, in keeping with SelectKernel, which treats it so.
    default:
      return " MIS ";
  }
}

}  // namespace

// Fills the kernel from the marked edges and the faces they touch. Only MIES has a method of its
// own here; D3P selects like MIS and differs in the number of passes.
template <class LEVEL, class KERNEL>
void SelectKernel(const LEVEL& top, const std::vector<bool>& edgeMarkedForRemoval, DECIMATION_STRATEGY strategy,
                  RANDOM_SOURCE random, KERNEL& kernel) {
  std::vector<INDEX> touchedFaces, touchedFaceIdx;
  GetTouchedFacesAndTheirIndexes(top, edgeMarkedForRemoval, touchedFaces, touchedFaceIdx);
  if (strategy == MIES) {
    MIESAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
  } else {
    MISAddEdgesToContractionKernel(top, kernel, touchedFaces, touchedFaceIdx, edgeMarkedForRemoval, random);
  }
}

// The template is defined in this source file, so each kind of level that other files use has to
// be instantiated here.
template void SelectKernel(const MAP&, const std::vector<bool>&, DECIMATION_STRATEGY, RANDOM_SOURCE,
                           REMOVAL_KERNEL&);
template void SelectKernel(const CBaseGrid&, const std::vector<bool>&, DECIMATION_STRATEGY, RANDOM_SOURCE,
                           CGridKernel&);

namespace {

/// How a pass reads the level it starts from: the pyramid's top map, or the
/// base grid that stands for level 0.
struct CMapPass {
  typedef REMOVAL_KERNEL KERNEL;
  static void MakeLevel(PYRAMID& pyramid, const MAP&, const KERNEL& kernel) {
    // The guard has to last through the call below, because the merge rule reads the selected
    // darts from the kernel in progress while faces are merged.
    const CKernelInProgress inProgress(kernel);
    pyramid.AddLevelFromKernel(kernel);
  }
  static long CarryMarks(const MAP&, const PYRAMID& pyramid, std::vector<bool>& marks) {
    return GetSurvivingEdges(pyramid, marks);
  }
};
struct CGridPass {
  typedef CGridKernel KERNEL;
  static void MakeLevel(PYRAMID& pyramid, const CBaseGrid& grid, const KERNEL& kernel) {
    const CGridKernelInProgress inProgress(kernel);
    pyramid.AddLevelFromSource(grid, kernel.mDartSelected);
  }
  static long CarryMarks(const CBaseGrid& grid, const PYRAMID& pyramid, std::vector<bool>& marks) {
    return GetSurvivingEdges(grid, pyramid, marks);
  }
};

/// One pass from `top`: the kernel, the new level, its progress line and
/// its files; the marks carried up to the new level. Returns how many are left.
template <class PASS, class LEVEL>
long DoPass(PYRAMID& pyramid, const LEVEL& top, std::vector<bool>& edgeMarkedForRemoval,
            const CBuildContext& context, const CStopwatch& clock) {
  CBuildLines& lines = *context.mLines;
  const double t0 = clock.Now();
  std::ostringstream line;
  // The count is taken before the level is added, so it equals the new level's index: a pyramid
  // with only its base prints level 1.
  line << " Level " << pyramid.LevelCount() << ": ";
  {
    // Marks are indexed by the edges of the level the pass starts from; marks of another level
    // would select the wrong edges.
    Q_ASSERT_MSG(static_cast<std::size_t>(top.EdgeCount()) == edgeMarkedForRemoval.size(),
                 "map.EdgeCount()==edgeMarkedForRemoval.size()");
    // The block ends the kernel's life before the sink runs and the marks are carried up.
    typename PASS::KERNEL kernel(top);
    SelectKernel(top, edgeMarkedForRemoval, context.mStrategy, context.mRandom, kernel);
    const double t1 = clock.Now();
    line << StrategyLabel(context.mStrategy) << t1 - t0 << "s";

    const double t2 = clock.Now();
    PASS::MakeLevel(pyramid, top, kernel);
    line << ", Kernel " << clock.Now() - t2 << "s";
  }

  // The line's place is reserved before the sink runs, while its text is set only at the end, when
  // the total time is known.
  const CBuildLines::TICKET ticket = lines.Reserve();
  if (context.mSink.mOnLevel) {
    context.mSink.mOnLevel(pyramid, lines, ticket);
  } else {
    // Without a sink nobody else completes the ticket, so it is completed here with nothing.
    lines.Complete(ticket, {});
  }
  // This must follow MakeLevel, since the marks are carried to the edges of the level just added.
  // The vector is rewritten in place for the next pass.
  const long count = PASS::CarryMarks(top, pyramid, edgeMarkedForRemoval);
  line << ", Total " << clock.Now() - t0 << "s " << ", Faces left " << pyramid.GetTopMap().FaceCount();
  lines.SetText(ticket, line.str());
  return count;
}

}  // namespace

void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& marks, const CBuildContext& context) {
  Q_ASSERT(context.mLines != nullptr);
  const CStopwatch clock(context.mWallClockTimes);
  // The passes rewrite the marks, so they work on a copy and the caller's stay as they were.
  std::vector<bool> edgeMarkedForRemoval(marks);
  const long count = DoPass<CMapPass>(pyramid, pyramid.GetTopMap(), edgeMarkedForRemoval, context, clock);
  ContinueStepwiseContraction(pyramid, edgeMarkedForRemoval, context, count);
}

long DoFirstPassFromGrid(PYRAMID& pyramid, const CBaseGrid& base, std::vector<bool>& marks,
                         const CBuildContext& context) {
  Q_ASSERT(context.mLines != nullptr);
  // The grid stands for level 0, so this pass is valid only while the pyramid holds no level above
  // it.
  Q_ASSERT(pyramid.LevelCount() == 1);
  const CStopwatch clock(context.mWallClockTimes);
  // The caller's marks now belong to the new level; they and the returned count are what
  // ContinueStepwiseContraction expects.
  return DoPass<CGridPass>(pyramid, base, marks, context, clock);
}

void ContinueStepwiseContraction(PYRAMID& pyramid, std::vector<bool>& marks, const CBuildContext& context,
                                 long count) {
  const CStopwatch clock(context.mWallClockTimes);
  // D3P never enters the loop, so it ends after the first pass even with marked edges left.
  while (count > 0 && context.mStrategy != D3P) {
    count = DoPass<CMapPass>(pyramid, pyramid.GetTopMap(), marks, context, clock);
  }
}

void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& marks, DECIMATION_STRATEGY strategy,
                           const char* outputPattern, int gridHeight, int gridWidth, RANDOM_SOURCE random) {
  // The run takes the width first, and each measure is one less than the grid's: height 4 and
  // width 6 are passed as 5 and 3. The context belongs to the run, which therefore lives until the
  // contraction is done.
  CRunOfItsOwn run(outputPattern, gridWidth - 1, gridHeight - 1, strategy, "bc", random);
  DoStepwiseContraction(pyramid, marks, run.mContext);
}
