#ifndef QUARROW_MST_MST_STEPWISECONTRACTION_H
#define QUARROW_MST_MST_STEPWISECONTRACTION_H

#include <vector>

#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"

/// The kernel-size reduction: MIS (default), MIES ("-m") or D3P ("-d", the
/// MIS choice with one pass per contraction step).
enum DECIMATION_STRATEGY { MIS = 0, MIES = 1, D3P = 2 };

/// One contraction step after the edge selection: in each pass a copy of the
/// top map becomes a new level, a removal kernel chosen among the marked edges
/// by the strategy's reduction is applied to it, its segment-index file is
/// written and listed, and the remaining marks are carried up to it. Passes
/// repeat while marks remain (a single pass under D3P). One progress line per
/// pass. `edgeMarkedForRemoval` belongs to the top map and has a mark set.
void DoStepwiseContraction(PYRAMID& pyramid, const std::vector<bool>& edgeMarkedForRemoval,
                           DECIMATION_STRATEGY strategy, const char* outputPattern, int gridHeight, int gridWidth,
                           RANDOM_SOURCE random = std::rand);

#endif
