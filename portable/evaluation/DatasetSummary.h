#ifndef QUARROW_EVALUATION_DATASETSUMMARY_H
#define QUARROW_EVALUATION_DATASETSUMMARY_H

#include "evaluation/PooledCounts.h"
#include "evaluation/ScoreTable.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// What one setting for the whole dataset is: a level number, a number of
/// regions, or a scale of the build.
/// - by level: at level k every image takes its level k, or its last level
///   if it has fewer (a pyramid that stopped early stays at its top);
/// - by regions: at a region count r every image takes its first level with
///   at most r regions, or, if every level has more, its first level with
///   the fewest regions. The counts tried are every region count of any
///   image's level, from the most to the fewest;
/// - by scale (tables with a scale column): at a scale s every image takes
///   its last level whose scale is at most s, or, if every level's is above
///   s, its first level. The scales tried are every scale of any image's
///   level, from the least to the largest.
enum SUMMARY_AXIS { axis_level, axis_regions, axis_scale };

/// A measure over the dataset.
/// - ODS (one setting for the whole dataset): the best over the settings of
///   the dataset score at that setting; mOdsAt is the setting (a level or a
///   region count), the first tried of equal ones (the finer).
/// - OIS (the best setting for each image): every image at its own best
///   level (the lowest of equal ones), then pooled.
/// PRI and VI are pooled as means over the images; covering and the
/// boundary scores from the summed counts. Precision and recall have no
/// best of their own: theirs are the values at the F-measure's ODS setting
/// and at the images' best levels by F.
struct CMeasureSummary {
  double mOds = 0.0;
  /// A level number or a region count (whole numbers), or a scale.
  double mOdsAt = 0.0;
  double mOis = 0.0;
};

/// Precision, recall and F of the whole dataset at one setting.
struct CCurvePoint {
  double mAt = 0.0;
  double mPrecision = 0.0;
  double mRecall = 0.0;
  double mFMeasure = 0.0;
};

struct CDatasetSummary {
  CMeasureSummary mRandIndex;
  CMeasureSummary mVariationOfInformation;
  CMeasureSummary mCovering;
  CMeasureSummary mPrecision;
  CMeasureSummary mRecall;
  CMeasureSummary mFMeasure;
  /// The dataset's precision-recall curve: one point per setting tried, in
  /// the order tried.
  std::vector<CCurvePoint> mCurve;
};

/// Summarises the tables of a dataset (at least one, one per image) along
/// the axis; by scale, every table must have its scale column.
CDatasetSummary SummariseDataset(const std::vector<CScoreTable>& tables, SUMMARY_AXIS axis);

}  // namespace evaluation

#endif
