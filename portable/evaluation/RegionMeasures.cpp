#include "evaluation/RegionMeasures.h"

#include <cmath>
#include <cstdint>

namespace evaluation {

namespace detail {

// n choose 2, exact for every count a grid can hold.
std::int64_t PairCount(std::int64_t n) { return n * (n - 1) / 2; }

}  // namespace detail

// Pairs joined in S, in G and in both give the agreeing pairs by inclusion-exclusion.
double RandIndex(const CContingencyTable& table) {
  const std::int64_t allPairs = detail::PairCount(table.mPixelCount);
  if (allPairs == 0) return 1.0;
  std::int64_t joinedInMachine = 0, joinedInTruth = 0, joinedInBoth = 0;
  for (std::int32_t a : table.mMachineSizes) joinedInMachine += detail::PairCount(a);
  for (std::int32_t b : table.mTruthSizes) joinedInTruth += detail::PairCount(b);
  for (std::int32_t n : table.mCellCount) joinedInBoth += detail::PairCount(n);
  const std::int64_t agreeing = allPairs - joinedInMachine - joinedInTruth + 2 * joinedInBoth;
  return double(agreeing) / double(allPairs);
}

// H(S|G) + H(G|S), one non-negative term per cell, in cell order (the
// cells of truth region 0 first).
double VariationOfInformation(const CContingencyTable& table) {
  std::vector<double> terms;
  VariationOfInformationTerms(table, terms);
  return VariationOfInformationOfTerms(table, terms);
}

void VariationOfInformationTerms(const CContingencyTable& table, std::vector<double>& terms) {
  terms.resize(table.mCellCount.size());
  for (INDEX j = 0; j < table.TruthRegionCount(); ++j) {
    const double b = table.mTruthSizes[j];
    for (std::int32_t c = table.mTruthBegin[j]; c < table.mTruthBegin[j + 1]; ++c)
      terms[c] = VariationOfInformationTerm(table.mMachineSizes[table.mCellMachine[c]], b, table.mCellCount[c]);
  }
}

double VariationOfInformationOfTerms(const CContingencyTable& table, const std::vector<double>& terms) {
  if (table.mPixelCount == 0) return 0.0;
  double sum = 0.0;
  for (double term : terms) sum += term;
  return sum / double(table.mPixelCount);
}

// Best overlap per ground-truth region, weighted by its size. Machine
// regions that miss a truth region have overlap 0 and need no cell.
double CoveringSum(const CContingencyTable& table) {
  double sum = 0.0;
  for (INDEX j = 0; j < table.TruthRegionCount(); ++j) {
    const std::int64_t b = table.mTruthSizes[j];
    double best = 0.0;
    for (std::int32_t c = table.mTruthBegin[j]; c < table.mTruthBegin[j + 1]; ++c) {
      const std::int64_t n = table.mCellCount[c];
      const std::int64_t a = table.mMachineSizes[table.mCellMachine[c]];
      const double overlap = double(n) / double(a + b - n);
      if (overlap > best) best = overlap;
    }
    sum += double(b) * best;
  }
  return sum;
}

// The weighted sum over the pixel count.
double SegmentationCovering(const CContingencyTable& table) {
  if (table.mPixelCount == 0) return 1.0;
  return CoveringSum(table) / double(table.mPixelCount);
}

}  // namespace evaluation
