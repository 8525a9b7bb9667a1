#ifndef QUARROW_EVALUATION_POOLEDCOUNTS_H
#define QUARROW_EVALUATION_POOLEDCOUNTS_H

#include <cstdint>

namespace evaluation {

/// The sums from which the standard protocol's boundary and covering scores
/// are made, for one level against its ground truths. They add up over
/// images: the scores of a dataset are those of the summed counts, not
/// means of the images' scores.
///
/// Invariants: 0 <= mLevelMatched <= mLevelBoundary,
/// 0 <= mTruthMatched <= mTruthBoundary, 0 <= mCoveringSum <= mTruthArea.
struct CPooledCounts {
  std::int64_t mLevelBoundary = 0;  ///< boundary pixels of the level
  std::int64_t mLevelMatched = 0;   ///< of those, matched in any ground truth
  std::int64_t mTruthBoundary = 0;  ///< boundary pixels, summed over the ground truths
  std::int64_t mTruthMatched = 0;   ///< of those, matched, summed over the ground truths
  /// Sum over every region of every ground truth of its area times its best
  /// overlap (intersection over union) with a region of the level.
  double mCoveringSum = 0.0;
  std::int64_t mTruthArea = 0;  ///< pixels, summed over the ground truths

  // An empty denominator gives 0, not 1 (a level without boundary pixels
  // finds nothing), as published tables count it.
  /// Matched over all level boundary pixels; 0 without any.
  double Precision() const { return Ratio(double(mLevelMatched), mLevelBoundary); }
  /// Matched over all truth boundary pixels; 0 without any.
  double Recall() const { return Ratio(double(mTruthMatched), mTruthBoundary); }
  /// The covering sum over the truth area; 0 for no area.
  double Covering() const { return Ratio(mCoveringSum, mTruthArea); }

  CPooledCounts& operator+=(const CPooledCounts& other) {
    mLevelBoundary += other.mLevelBoundary;
    mLevelMatched += other.mLevelMatched;
    mTruthBoundary += other.mTruthBoundary;
    mTruthMatched += other.mTruthMatched;
    mCoveringSum += other.mCoveringSum;
    mTruthArea += other.mTruthArea;
    return *this;
  }

 private:
  static double Ratio(double part, std::int64_t whole) {
    return whole == 0 ? 0.0 : part / double(whole);
  }
};

}  // namespace evaluation

#endif
