#ifndef QUARROW_MST_MST_CONTRACTIONLOOP_H
#define QUARROW_MST_MST_CONTRACTIONLOOP_H

#include <vector>

#include "MST/MST_BuildContext.h"
#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"
#include "MST/MST_StepwiseContraction.h"

/// Builds the whole pyramid: resets the pyramid (faces and edges tracked,
/// the levels below the top kept as `memory` says), builds the base level
/// from the pixels and runs contraction steps until one has nothing left to
/// remove; then tells the sink that the build is over. Returns false, after
/// reporting "Error loading image, creating pyramid or unspported
/// colorspace", when the base level is refused.
bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, const CBuildContext& context,
                              LEVEL_MEMORY memory = keep_whole_levels);

/// The same for a run of its own: sets k = K, writes each new level's
/// segment-index file and list line under `outputPattern` (one that passed
/// CheckOutputPattern) and prints on standard output. A null stepCommands
/// counts as "bc".
bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels, int K,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, DECIMATION_STRATEGY strategy,
                              const char* outputPattern, const char* stepCommands, RANDOM_SOURCE random = std::rand);

/// One contraction step on the top level: candidate marks, then the step
/// commands in the order [r][b][r][c][r], a "*" line, and the stepwise
/// contraction when a mark is left. Returns whether a mark was left.
bool DoContraction(PYRAMID& pyramid, const CBuildContext& context);

/// The same for a run of its own, as for BuildSegmentationPyramid; the
/// contrast condition reads k.
bool DoContraction(PYRAMID& pyramid, const char* outputPattern, int gridHeight, int gridWidth,
                   const char* stepCommands, DECIMATION_STRATEGY strategy, RANDOM_SOURCE random = std::rand);

/// Reads one command letter (lower-cased) and the number after it (strtod
/// syntax; 0.0 when there is none) and moves the cursor past both. Returns
/// false, with command 0, at the end of the text or for a null cursor.
bool GetNextStepCharAndParameter(const char*& cursor, char& command, double& parameter);

/// Clears each set mark with the given probability: one random number per set
/// mark, in edge order; the mark goes when the number is below probability
/// times 2147483647. A probability above 1 counts as 1; one below 0 or not a
/// number as 0.
void RandomFilterEdges(std::vector<bool>& edgeMarkedForRemoval, double rejectionProbability,
                       RANDOM_SOURCE random = std::rand);

#endif
