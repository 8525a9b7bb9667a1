#ifndef QUARROW_EVALUATION_REGIONMEASURES_H
#define QUARROW_EVALUATION_REGIONMEASURES_H

#include "evaluation/Contingency.h"

#include <cmath>
#include <vector>

namespace evaluation {

// Region measures of a machine segmentation S against one ground truth G,
// from their contingency table (n_ij = |S_i ∩ G_j|, a_i = |S_i|,
// b_j = |G_j|, N pixels). Each is linear in the table's cells plus regions.
// docs/evaluation.md gives the formulas.

/// Rand index: the fraction of the N(N-1)/2 pairs of distinct pixels on
/// which S and G agree (both same region or both different regions):
///   (C(N,2) - sum_i C(a_i,2) - sum_j C(b_j,2) + 2 sum_ij C(n_ij,2)) / C(N,2),
/// counted exactly in 64-bit integers. 1 for a single pixel. Symmetric.
double RandIndex(const CContingencyTable& table);

/// Variation of information H(S) + H(G) - 2 I(S;G) in nats (natural
/// logarithm), summed as sum_ij (n_ij/N) (ln(a_i/n_ij) + ln(b_j/n_ij)),
/// whose terms are never negative: 0 exactly for equal segmentations.
/// Symmetric.
double VariationOfInformation(const CContingencyTable& table);

/// One cell's term of that sum: n (ln(a / n) + ln(b / n)) for a cell of n
/// pixels between a machine region of a and a truth region of b pixels.
inline double VariationOfInformationTerm(double a, double b, double n) {
  return n * (std::log(a / n) + std::log(b / n));
}

/// The term of every cell, in the table's cell order.
void VariationOfInformationTerms(const CContingencyTable& table, std::vector<double>& terms);

/// VariationOfInformation from the cells' terms, summed in cell order as it
/// sums them: the same value to the last bit.
double VariationOfInformationOfTerms(const CContingencyTable& table, const std::vector<double>& terms);

/// The area-weighted sum of best overlaps behind the covering,
///   sum_j b_j max_i n_ij / (a_i + b_j - n_ij),
/// which the standard protocol pools over ground truths and images.
double CoveringSum(const CContingencyTable& table);

/// Segmentation covering of the ground truth by the machine segmentation:
///   C(S -> G) = 1/N sum_j b_j max_i n_ij / (a_i + b_j - n_ij).
/// Not symmetric: each ground-truth region is matched with its best machine
/// region. CoveringSum(table) / N, and 1 for an empty grid.
double SegmentationCovering(const CContingencyTable& table);

}  // namespace evaluation

#endif
