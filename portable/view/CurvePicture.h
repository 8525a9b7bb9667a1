#ifndef QUARROW_VIEW_CURVEPICTURE_H
#define QUARROW_VIEW_CURVEPICTURE_H

/// A chart of one or more curves of a score against a number of regions,
/// such as fragmentation curves, so that settings can be compared at a
/// glance.
///
/// Layout: a plot area of kPlotWidth by kPlotHeight pixels on a white page,
/// the number of regions across on a logarithmic scale from 1 to the most
/// of any curve (at least 10), ticked at 1, 2, ..., 9, 10, 20, ... and
/// labelled at the powers of ten; the score up, from the tenth below the
/// lowest value to the tenth above the highest (at least a tenth apart),
/// with a grid line and a label at every tenth (every twentieth when they
/// span three tenths or less). Each curve has its own colour (kCurveColours
/// in turn, then again with dashed lines): its line joins the points of
/// neighbouring region counts, broken where a count has none, and its marks
/// are small filled squares. Under the plot, a legend: one line per curve
/// with a sample of its line and its name, and one line that says what the
/// lines and the marks are. Text in the image library's font (LabelText.h).

#include "view/RegionColour.h"
#include "view/SegmentationPicture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace view {

constexpr std::int32_t kPlotWidth = 640;
constexpr std::int32_t kPlotHeight = 400;
/// Names longer than this many bytes are cut, with "..." at the end.
constexpr std::size_t kLongestLegendName = 100;

constexpr CRgb kCurveColours[] = {{31, 119, 180}, {214, 39, 40},  {44, 160, 44},   {148, 103, 189},
                                  {255, 127, 14}, {23, 190, 207}, {140, 86, 75},   {227, 119, 194}};

/// A point of a curve: a region count (at least 1) and a score.
struct CCurvePoint {
  std::int64_t mRegions = 0;
  double mScore = 0.0;
};

struct CCurveSeries {
  std::string mName;
  /// The line, points in increasing region counts; counts left out break it.
  std::vector<CCurvePoint> mLine;
  std::vector<CCurvePoint> mMarks;
};

/// The chart of the curves (at least one) as described above; `lineText`
/// and `markText` say in the legend what the lines and the marks are.
void DrawCurvePicture(const std::vector<CCurveSeries>& curves, const std::string& lineText,
                      const std::string& markText, PICTURE& picture);

}  // namespace view

#endif
