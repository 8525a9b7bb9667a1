#ifndef QUARROW_MST_MST_STEPWISECONTRACTION_H
#define QUARROW_MST_MST_STEPWISECONTRACTION_H

#include <vector>

#include "MST/MST_BuildContext.h"
#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"

class CBaseGrid;

/// One contraction step after the edge selection, in passes: each pass
/// chooses a removal kernel among the marked edges with the strategy's
/// reduction, makes the next level from it, hands the level to the build's
/// sink (which writes its files) and carries the remaining marks up to it.
/// Passes repeat while marks remain (a single pass under D3P). One progress
/// line per pass. `edgeMarkedForRemoval` belongs to the top map and has a
/// mark set.
void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& edgeMarkedForRemoval,
                           const CBuildContext& context);

/// The same for a run of its own that writes each new level's segment-index
/// file and list line under `outputPattern` (one that passed
/// CheckOutputPattern) and prints on standard output.
void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& edgeMarkedForRemoval,
                           DECIMATION_STRATEGY strategy, const char* outputPattern, int gridHeight, int gridWidth,
                           RANDOM_SOURCE random = std::rand);

/// The first pass of a step on the base grid, which stands for level 0 of
/// a pyramid that holds it as an empty map: the same pass as on the base
/// level's map, making level 1 from the grid. Returns how many marks are
/// carried up to level 1 (edgeMarkedForRemoval then belongs to level 1).
long DoFirstPassFromGrid(PYRAMID& pyramid, const CBaseGrid& base, std::vector<bool>& edgeMarkedForRemoval,
                         const CBuildContext& context);

/// The passes of a step after its first: while `count` marks are left
/// (none under D3P), a pass on the pyramid's top map.
void ContinueStepwiseContraction(PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval,
                                 const CBuildContext& context, long count);

/// Fills an empty removal kernel of `top` with the reduction of `strategy`
/// (MIES, or MIS for MIS and D3P) among the marked edges. LEVEL and KERNEL:
/// MAP and REMOVAL_KERNEL, or CBaseGrid and CGridKernel.
template <class LEVEL, class KERNEL>
void SelectKernel(const LEVEL& top, const std::vector<bool>& edgeMarkedForRemoval, DECIMATION_STRATEGY strategy,
                  RANDOM_SOURCE random, KERNEL& kernel);

#endif
