#ifndef QUARROW_MST_MST_MERGERANK_H
#define QUARROW_MST_MST_MERGERANK_H

#include <vector>

#include "MST/MST_RegionData.h"

/// The order in which the merge fraction takes the marked edges of a
/// contraction step, and the scale that a step reaches.
///
/// An edge's rank is its weight, or, with an allowance B > 0 for small
/// regions (`--small-first=B`),
///
///     rank(e) = w(e) - B / min(size(f), size(g))
///
/// with f and g the faces on the two sides of e and their sizes in pixels:
/// an edge between small regions ranks before an edge of the same weight
/// between large ones, so that fragments of a texture merge among
/// themselves before a weak boundary between two large regions gives way.
/// B = 0 ranks by weight alone.

/// The rank of edge e of a level (an edge between two faces); LEVEL is MAP,
/// or CBaseGrid for the base level read from the pixels.
template <class LEVEL>
double MergeRank(const LEVEL& level, INDEX e, double smallFirst);

/// The scale of a contraction step, how far its merges reach in rank: the
/// merge fraction's threshold `cut` (FractionFilterEdges), or, when the
/// fraction cut nothing (`cut` NaN: no fraction below 1), the largest rank
/// among the `marks` left by the step commands (at least one). The scale of
/// a level is the largest scale of the steps up to the one that made it, so
/// that one scale means the same merges on every image: those of rank up
/// to it, besides the choices of regions below the minimum size.
template <class LEVEL>
double StepScale(const LEVEL& level, const std::vector<bool>& marks, double cut, double smallFirst);

#endif
