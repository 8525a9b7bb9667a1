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

  /// Matched over all level boundary pixels; 1 without any (nothing wrong).
  double Precision() const {
    return mLevelBoundary == 0 ? 1.0 : double(mLevelMatched) / double(mLevelBoundary);
  }
  /// Matched over all truth boundary pixels; 1 without any (nothing missed).
  double Recall() const {
    return mTruthBoundary == 0 ? 1.0 : double(mTruthMatched) / double(mTruthBoundary);
  }
  /// The covering sum over the truth area; 1 for no area.
  double Covering() const { return mTruthArea == 0 ? 1.0 : mCoveringSum / double(mTruthArea); }

  CPooledCounts& operator+=(const CPooledCounts& other) {
    mLevelBoundary += other.mLevelBoundary;
    mLevelMatched += other.mLevelMatched;
    mTruthBoundary += other.mTruthBoundary;
    mTruthMatched += other.mTruthMatched;
    mCoveringSum += other.mCoveringSum;
    mTruthArea += other.mTruthArea;
    return *this;
  }
};

}  // namespace evaluation

#endif
