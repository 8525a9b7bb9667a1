/*
 * Draws score curves against region counts on a logarithmic axis, with a legend below the plot.
 * The page is sized first from the legend texts, then the value ranges of all curves are turned
 * into one mapping that axes, lines and marks share. Axes go down before the curves, so curves
 * cover the grid, and a later curve covers an earlier one. All lines and boxes end in a single
 * clipped pixel write, which lets the drawing code run past the page edge.
 */
#include "view/CurvePicture.h"

#include "common/Assert.h"
#include "view/LabelText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace view {

namespace detail {

constexpr CRgb kPage = {255, 255, 255};
constexpr CRgb kInk = {32, 32, 32};
constexpr CRgb kGrid = {225, 225, 225};
constexpr std::int32_t kLeft = 56, kTop = 26, kRight = 24, kBelowPlot = 46, kLegendRow = 18;
constexpr std::int32_t kSampleWidth = 24, kMarkSize = 5;

// Pixels outside the picture are dropped here, so callers need no clipping of their own. The
// offset assumes three channels per pixel and is computed in 64 bits.
void Put(PICTURE& picture, std::int32_t x, std::int32_t y, const CRgb& colour) {
  if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return;
  unsigned char* pixel = picture.mData + (std::int64_t(y) * picture.Width() + x) * 3;
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
}

// Both corners are included, so equal coordinates give a line one pixel wide, and a box whose end
// lies before its start draws nothing.
void Fill(PICTURE& picture, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const CRgb& colour) {
  for (std::int32_t y = y0; y <= y1; ++y)
    for (std::int32_t x = x0; x <= x1; ++x) Put(picture, x, y, colour);
}

/// A line from (x0, y0) to (x1, y1), `thickness` pixels wide (a square of
/// that side at every step); with `dash`, only on the first 6 of every 10
/// steps, counted on from `step`.
void Line(PICTURE& picture, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const CRgb& colour,
          std::int32_t thickness, bool dash, std::int32_t& step) {
  // Integer Bresenham stepping. dy is kept negative, so one error term serves all directions and
  // slopes.
  const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const std::int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  std::int32_t error = dx + dy;
  for (;;) {
    // The square extends right and down from the point, so thicker lines are not centred on it.
    if (!dash || step % 10 < 6) Fill(picture, x0, y0, x0 + thickness - 1, y0 + thickness - 1, colour);
    ++step;
    if (x0 == x1 && y0 == y1) return;
    // Both tests must use the same value, taken before either changes error; when both hold, the
    // step is diagonal. From (0, 0) to (3, 1) the points are (0, 0), (1, 0), (2, 1) and (3, 1).
    const std::int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

/// Where region counts and scores fall on the page.
struct CAxes {
  // Starting at 10 keeps the divisor in X at 1 or more, even if no curve goes beyond one region.
  double mMostRegions = 10.0;
  double mLow = 0.0, mHigh = 1.0;

  // One region falls on the left edge and mMostRegions on the right; with 100 as the maximum, 10
  // regions land halfway. The count must be above 0 for the logarithm.
  std::int32_t X(double regions) const {
    return kLeft + static_cast<std::int32_t>(std::lround(std::log10(regions) / std::log10(mMostRegions) *
                                                         (kPlotWidth - 1)));
  }
  // Rows grow downwards, so the highest score maps to the top row. mHigh must differ from mLow,
  // which AxesOf sees to.
  std::int32_t Y(double score) const {
    return kTop + static_cast<std::int32_t>(std::lround((mHigh - score) / (mHigh - mLow) * (kPlotHeight - 1)));
  }
};

// The range of every point, the scores widened to whole tenths.
CAxes AxesOf(const std::vector<CCurveSeries>& curves) {
  CAxes axes;
  // Starting with the range inside out lets the first point set both ends; if it is still inside
  // out after the loop, there were no points and the default axes stand.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const CCurveSeries& curve : curves)
    for (const std::vector<CCurvePoint>* points : {&curve.mLine, &curve.mMarks})
      for (const CCurvePoint& point : *points) {
        axes.mMostRegions = std::max(axes.mMostRegions, double(point.mRegions));
        low = std::min(low, point.mScore);
        high = std::max(high, point.mScore);
      }
  if (low > high) return axes;
  // Scores from 0.43 to 0.58 give an axis from 0.4 to 0.6. The 1e-9 keeps a score that is a whole
  // tenth, but stored slightly off, from widening the axis by another tenth.
  axes.mLow = std::max(0.0, std::floor(low * 10 + 1e-9) / 10);
  axes.mHigh = std::min(1.0, std::ceil(high * 10 - 1e-9) / 10);
  // A flat curve on a whole tenth would leave a span of zero and a division by zero in Y. The axis
  // grows upwards, 0.4 becoming 0.4 to 0.5, unless that passes 1.0: then 1.0 becomes 0.9 to 1.0.
  if (axes.mHigh - axes.mLow < 0.1 - 1e-9) {
    if (axes.mLow + 0.1 <= 1.0 + 1e-9)
      axes.mHigh = axes.mLow + 0.1;
    else
      axes.mLow = axes.mHigh - 0.1;
  }
  return axes;
}

std::string Shortened(const std::string& name) {
  if (name.size() <= kLongestLegendName) return name;
  // The three dots count towards the limit, so a cut name is exactly kLongestLegendName characters
  // long.
  return name.substr(0, kLongestLegendName - 3) + "...";
}

// Grid lines, ticks and labels of both axes, and the frame.
void DrawAxes(PICTURE& picture, const CAxes& axes) {
  const std::int32_t right = kLeft + kPlotWidth - 1, bottom = kTop + kPlotHeight - 1;
  const double span = axes.mHigh - axes.mLow;
  // Short spans get finer grid lines: 0.4 to 0.6 has 4 steps of 0.05, while 0 to 1 has 10 steps of
  // 0.1. The finer step needs the second decimal in the labels below.
  const double step = span <= 0.3 + 1e-9 ? 0.05 : 0.1;
  const std::int32_t steps = static_cast<std::int32_t>(std::lround(span / step));
  for (std::int32_t i = 0; i <= steps; ++i) {
    // Computed from i rather than summed up, so rounding errors do not build up along the axis.
    const double score = axes.mLow + i * step;
    const std::int32_t y = axes.Y(score);
    Fill(picture, kLeft, y, right, y, kGrid);
    Fill(picture, kLeft - 4, y, kLeft - 1, y, kInk);
    char text[16];
    std::snprintf(text, sizeof text, step < 0.1 ? "%.2f" : "%.1f", score);
    DrawText(picture, kLeft - 7 - TextWidth(text), y - kTextHeight / 2, text, kInk);
  }
  for (double decade = 1; decade <= axes.mMostRegions; decade *= 10)
    for (int m = 1; m <= 9 && m * decade <= axes.mMostRegions + 1e-9; ++m) {
      // Ticks stand at 1 to 9 times each power of ten, up to the maximum: for 250 they end with
      // 100 and 200. Only the powers themselves get a grid line, a number and a longer tick.
      const std::int32_t x = axes.X(m * decade);
      if (m == 1) {
        Fill(picture, x, kTop, x, bottom, kGrid);
        const std::string text = std::to_string(static_cast<std::int64_t>(decade));
        DrawText(picture, x - TextWidth(text) / 2, bottom + 7, text, kInk);
      }
      Fill(picture, x, bottom + 1, x, bottom + (m == 1 ? 5 : 3), kInk);
    }
  // The frame comes after the grid lines, since those on the plot's border would otherwise paint
  // over it.
  Fill(picture, kLeft, kTop, right, kTop, kInk);
  Fill(picture, kLeft, bottom, right, bottom, kInk);
  Fill(picture, kLeft, kTop, kLeft, bottom, kInk);
  Fill(picture, right, kTop, right, bottom, kInk);
  const std::string across = "regions (log scale)";
  DrawText(picture, kLeft + (kPlotWidth - TextWidth(across)) / 2, bottom + 9 + kTextHeight, across, kInk);
  DrawText(picture, kLeft, kTop - kTextHeight - 6, "score", kInk);
}

void DrawMark(PICTURE& picture, std::int32_t x, std::int32_t y, const CRgb& colour) {
  // With the odd size of 5 this covers two pixels to each side of (x, y), so the mark is centred.
  Fill(picture, x - kMarkSize / 2, y - kMarkSize / 2, x + kMarkSize / 2, y + kMarkSize / 2, colour);
}

// The line through neighbouring counts, then the marks over it.
void DrawCurve(PICTURE& picture, const CAxes& axes, const CCurveSeries& curve, const CRgb& colour, bool dash) {
  // Shared by all segments of the curve, so the dash pattern runs on through the joints instead of
  // restarting at every point.
  std::int32_t step = 0;
  for (std::size_t i = 1; i < curve.mLine.size(); ++i) {
    const CCurvePoint &a = curve.mLine[i - 1], &b = curve.mLine[i];
    // Only points whose counts differ by exactly one are joined, so a missing count shows as a
    // gap: 3, 4, 6 draws 3 to 4 and nothing towards 6.
    if (b.mRegions != a.mRegions + 1) continue;
    Line(picture, axes.X(double(a.mRegions)), axes.Y(a.mScore), axes.X(double(b.mRegions)), axes.Y(b.mScore), colour,
         2, dash, step);
  }
  // A single point has no segment to draw, so it becomes a 2 by 2 dot, matching the line's
  // thickness.
  if (curve.mLine.size() == 1)
    Fill(picture, axes.X(double(curve.mLine[0].mRegions)), axes.Y(curve.mLine[0].mScore),
         axes.X(double(curve.mLine[0].mRegions)) + 1, axes.Y(curve.mLine[0].mScore) + 1, colour);
  for (const CCurvePoint& point : curve.mMarks) DrawMark(picture, axes.X(double(point.mRegions)), axes.Y(point.mScore), colour);
}

}  // namespace detail

void DrawCurvePicture(const std::vector<CCurveSeries>& curves, const std::string& lineText,
                      const std::string& markText, PICTURE& picture) {
  using namespace detail;
  Q_ASSERT(!curves.empty());
  const std::int32_t legendX = kLeft, textX = legendX + kSampleWidth + 8;
  std::int32_t width = kLeft + kPlotWidth + kRight;
  // Measures the shortened names, the same text that is drawn later, so the page is wide enough
  // for every legend row.
  for (const CCurveSeries& curve : curves) width = std::max(width, textX + TextWidth(Shortened(curve.mName)) + kRight);
  const std::int32_t explainedWidth = textX + TextWidth(lineText) + 24 + kMarkSize + 8 + TextWidth(markText) + kRight;
  width = std::max(width, explainedWidth);
  const std::int32_t legendTop = kTop + kPlotHeight + kBelowPlot;
  // One row per curve and a last one that explains the line and the mark.
  const std::int32_t rows = static_cast<std::int32_t>(curves.size()) + 1;
  picture.Reset(width, legendTop + rows * kLegendRow + 8, 3, 0);
  Fill(picture, 0, 0, picture.Width() - 1, picture.Height() - 1, kPage);

  const CAxes axes = AxesOf(curves);
  DrawAxes(picture, axes);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const CRgb& colour = kCurveColours[i % (sizeof kCurveColours / sizeof kCurveColours[0])];
    // Once the palette is used up, its colours start again with dashed lines, which tells a curve
    // from the solid one of the same colour.
    const bool dash = i >= sizeof kCurveColours / sizeof kCurveColours[0];
    DrawCurve(picture, axes, curves[i], colour, dash);
    const std::int32_t y = legendTop + static_cast<std::int32_t>(i) * kLegendRow;
    // A fresh counter starts each legend sample with a full dash: of its 24 steps, 0 to 5, 10 to
    // 15 and 20 to 23 are drawn.
    std::int32_t step = 0;
    Line(picture, legendX, y + kTextHeight / 2, legendX + kSampleWidth - 1, y + kTextHeight / 2, colour, 2, dash,
         step);
    DrawMark(picture, legendX + kSampleWidth / 2, y + kTextHeight / 2, colour);
    DrawText(picture, textX, y, Shortened(curves[i].mName), kInk);
  }
  const std::int32_t y = legendTop + (rows - 1) * kLegendRow;
  std::int32_t step = 0;
  Line(picture, legendX, y + kTextHeight / 2, legendX + kSampleWidth - 1, y + kTextHeight / 2, kInk, 2, false, step);
  DrawText(picture, textX, y, lineText, kInk);
  // Uses the same gaps of 24 and 8 pixels as explainedWidth above; change them together, or
  // markText may run off the page.
  const std::int32_t markX = textX + TextWidth(lineText) + 24;
  DrawMark(picture, markX + kMarkSize / 2, y + kTextHeight / 2, kInk);
  DrawText(picture, markX + kMarkSize + 8, y, markText, kInk);
}

}  // namespace view
