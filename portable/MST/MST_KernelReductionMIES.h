#ifndef QUARROW_MST_MST_KERNELREDUCTIONMIES_H
#define QUARROW_MST_MST_KERNELREDUCTIONMIES_H

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"

/// States of an edge during the maximal independent edge set selection; an
/// entry of 0 or more is the random number of an undecided marked edge.
const std::int32_t MIES_excluded = -1;
const std::int32_t MIES_member = -2;
const std::int32_t MIES_unmarked = -3;

/// Fills an empty removal kernel of `map` with a maximal set of marked edges
/// no two of which border the same region (one random number per marked edge,
/// in edge order), attaches uncovered touched regions to a selected neighbour
/// and withdraws selections so that every kernel component keeps a diameter
/// below 3.
/// LEVEL and KERNEL: MAP and REMOVAL_KERNEL, or CBaseGrid and CGridKernel.
template <class LEVEL, class KERNEL>
void MIESAddEdgesToContractionKernel(const LEVEL& map, KERNEL& kernel, const std::vector<INDEX>& touchedFaces,
                                     const std::vector<INDEX>& touchedFaceIdx,
                                     const std::vector<bool>& edgeMarkedForRemoval, RANDOM_SOURCE random = std::rand);

/// Selects local maxima of the random numbers until no marked edge is undecided.
template <class LEVEL>
void MIESSelectLocalMaximas(const LEVEL& map, std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                            std::vector<bool>& coveredFaces, const std::vector<INDEX>& touchedFaceIdx);

/// Attaches every uncovered touched face through its first excluded edge.
template <class LEVEL>
void AssignUntouchedFaces(const LEVEL& map, std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                          const std::vector<bool>& coveredFaces, const std::vector<INDEX>& touchedFaces);

/// The selected edge in the rest of the face of `dart` whose far face borders
/// another selected edge, or -1.
template <class LEVEL>
INDEX FindEdgeToRemoveToKeepKernelDiameterBelow3(const LEVEL& map, const std::vector<std::int32_t>& edgeAssociatedRandomNumbers,
                                                INDEX dart);

/// Whether any edge in the rest of the face of `dart` is selected; `flag`
/// does not change the result.
template <class LEVEL>
bool AnyMemberEdgesExcludingCurrent(const LEVEL& map, const std::vector<std::int32_t>& edgeAssociatedRandomNumbers, INDEX dart,
                                    bool flag);

#endif
