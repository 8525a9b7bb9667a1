#ifndef QUARROW_MST_MST_EDGESELECTION_H
#define QUARROW_MST_MST_EDGESELECTION_H

#include <cstdint>
#include <vector>

#include "MST/MST_RegionData.h"

class CBaseGrid;

/// The segmentation parameter K of the contrast condition; 300 until the
/// pyramid builder sets it.
extern std::int32_t k;

// The selection reads a level through the questions a map answers: LEVEL
// is MAP, or CBaseGrid for the base level read from the pixels.

/// Marks every edge of finite weight that separates two different faces.
template <class LEVEL>
void MarkCandidateEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval);

/// Boruvka step: every face but the background keeps only the lightest of its
/// marked boundary edges (the first met from its starting dart on ties); the
/// marks become the union of these choices.
template <class LEVEL>
void BoruvkaFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval);
/// The same for a build with a minimum region size: `smallRegionChoices`
/// gets one entry per edge, set for the edges that a face of fewer than
/// `minSize` pixels chose (all clear for a minSize of 0 or 1).
template <class LEVEL>
void BoruvkaFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t minSize,
                        std::vector<bool>& smallRegionChoices);

/// Contrast condition: a marked edge stays marked only when its weight is at
/// most min over its two faces of (internal contrast + k / size), the
/// quotient taken in 32-bit integer arithmetic.
template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval);
/// The same with the allowance given rather than read from k.
template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t allowance);
/// The same, except that a marked edge set in `exempt` stays marked whatever
/// its weight: a small region's own choice is never refused. An empty
/// `exempt` exempts nothing; otherwise it has one entry per edge.
template <class LEVEL>
void ContrastFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, std::int32_t allowance,
                         const std::vector<bool>& exempt);

/// Merge fraction: of the marked edges, only the lightest `fraction` stay
/// marked, so that a contraction step merges regions in rough order of
/// weight. With w_1 <= ... <= w_n the weights of the n marked edges, an edge
/// stays marked when its weight is at most w_i, i = floor(fraction (n - 1)) + 1
/// (so every edge of that weight stays), or when it is set in `exempt` (an
/// empty `exempt` exempts nothing). A fraction of 1 or more changes nothing.
template <class LEVEL>
void FractionFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, double fraction,
                         const std::vector<bool>& exempt);
/// The same with the edges ranked by MergeRank (MST_MergeRank.h) instead of
/// their weights: the ranks r_1 <= ... <= r_n of the marked edges, the
/// threshold r_i. A `smallFirst` of 0 ranks by weight, as above. Returns the
/// threshold, or NaN when there is none (a fraction of 1 or more, no mark).
template <class LEVEL>
double FractionFilterEdges(const LEVEL& map, std::vector<bool>& edgeMarkedForRemoval, double fraction,
                           const std::vector<bool>& exempt, double smallFirst);

/// Carries the marks of the level below the top to the top level after a
/// kernel application and returns how many are set. A mark whose edge was
/// contracted away moves to the lightest top-level edge between its two
/// regions; a mark whose regions have become one is dropped.
long GetSurvivingEdges(const PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval);
/// The same for level 1 made from the base grid, which stands for level 0.
long GetSurvivingEdges(const CBaseGrid& base, const PYRAMID& pyramid, std::vector<bool>& edgeMarkedForRemoval);

/// The faces that marked edges touch, in increasing order, and every face's
/// position among them (-1 for an untouched face).
template <class LEVEL>
void GetTouchedFacesAndTheirIndexes(const LEVEL& map, const std::vector<bool>& edgeMarkedForRemoval,
                                    std::vector<INDEX>& touchedFaces, std::vector<INDEX>& touchedFaceIdx);

#endif
