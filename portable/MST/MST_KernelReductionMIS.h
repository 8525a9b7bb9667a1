#ifndef QUARROW_MST_MST_KERNELREDUCTIONMIS_H
#define QUARROW_MST_MST_KERNELREDUCTIONMIS_H

#include <cstdlib>
#include <vector>

#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"

/// Fills an empty removal kernel of `map` with stars of regions: one random
/// number per touched face (drawn in position order), then every active face
/// that holds a local maximum among its active neighbours across marked edges
/// absorbs each of them through the first such edge met from its starting
/// dart, selected on the neighbour's side. The marks are not changed.
/// LEVEL and KERNEL: MAP and REMOVAL_KERNEL, or CBaseGrid and CGridKernel.
template <class LEVEL, class KERNEL>
void MISAddEdgesToContractionKernel(const LEVEL& map, KERNEL& kernel, const std::vector<INDEX>& touchedFaces,
                                    const std::vector<INDEX>& touchedFaceIdx,
                                    const std::vector<bool>& edgeMarkedForRemoval, RANDOM_SOURCE random = std::rand);

#endif
