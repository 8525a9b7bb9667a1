#ifndef QUARROW_EVALUATION_MATCHINGMEMORY_H
#define QUARROW_EVALUATION_MATCHINGMEMORY_H

/// The memory the standard protocol's one-to-one matching needs. It holds a
/// graph of every pair of a level's and a ground truth's boundary pixels
/// that lie within reach of each other, so its memory grows with the
/// pixels times the area within reach: a fraction of the diagonal near 1
/// pairs every boundary pixel with every other one. A program counts the
/// pairs before it sets out, and refuses work that would not fit.

#include "evaluation/BoundaryMatching.h"

#include <cstdint>

namespace evaluation {

/// Bytes that the matcher holds at its peak for each pair within reach:
/// the pairs as found (three 32-bit numbers, in vectors that grow by
/// doubling) and each pair in the lists of both its ends with its
/// distance. Measured on a 481 x 321 photograph at reaches of 4, 12 and
/// 29 pixels (1.4, 9 and 56 million pairs at the finest level): 35 to 39
/// bytes of peak resident memory for each added pair; rounded up for
/// vectors that grew just past a doubling.
constexpr std::uint64_t kMatchingBytesPerPair = 48;

/// The offsets (dx, dy) with dx^2 + dy^2 <= reach^2 that can join two
/// pixels of a width by height image: how many pixels at most lie within
/// reach of one pixel.
std::int64_t OffsetsWithinReach(double reach, std::int32_t width, std::int32_t height);

/// The pairs of a `level` pixel and a `truth` pixel (boundaries of one
/// grid) that lie at most `reach` apart: the size of the matcher's graph.
/// Counts them without storing any, a bitwise scan of the rows in reach.
std::int64_t PairsWithinReach(const CBoundaryPixels& level, const CBoundaryPixels& truth, double reach);

}  // namespace evaluation

#endif
