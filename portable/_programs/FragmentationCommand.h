#ifndef QUARROW_PROGRAMS_FRAGMENTATIONCOMMAND_H
#define QUARROW_PROGRAMS_FRAGMENTATIONCOMMAND_H

/// Fragmentation curves in the companion programs: the best cut of a run's
/// tree with every number of regions against human segmentations, the mean
/// of several images' curves (quarrow-eval), and the curves of tables for
/// a chart (quarrow-view). Every failure is refused (companion::Refuse)
/// with one line, before anything is printed.

#include "view/CurvePicture.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace companion {

struct CFragmentationRequest {
  /// A run's list (.sil) or hierarchy file (.qtree).
  std::string mRun;
  std::vector<std::string> mTruths;
  /// The most regions a row is printed for.
  std::int32_t mMaxRegions = 1000;
  bool mCsv = false;
};

/// Checks every input, finds the best cuts and prints the table: with
/// mCsv only the CSV, otherwise a note on the run and the ground truths,
/// then the text table. Refused: a name that is not a run's, a run that
/// cannot be read or whose levels do not nest, a ground truth that cannot
/// be read or is not of the run's size, no ground truth.
void PrintFragmentation(const CFragmentationRequest& request, std::ostream& out);

/// Reads every table (all checked first) and prints their mean curve
/// (evaluation/FragmentationSummary.h): as CSV, or a line with the number
/// of images, then the text table.
void PrintFragmentationSummary(const std::vector<std::string>& paths, bool csv, std::ostream& out);

/// The curves of a fragmentation table for a chart: its best cuts as the
/// line, its levels as the marks, named by the path as given. Refused: a
/// file that cannot be read or is not a fragmentation table.
view::CCurveSeries ReadFragmentationCurve(const std::string& path);

/// What the line and the marks of a fragmentation curve are, for a legend.
extern const char* const kFragmentationLineText;
extern const char* const kFragmentationMarkText;

}  // namespace companion

#endif
