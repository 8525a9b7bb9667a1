#include "evaluation/BoundaryMeasures.h"

#include "common/Assert.h"

#include <cmath>
#include <cstddef>

namespace evaluation {

// Right and lower neighbours only; the last column and row have none there.
void MarkBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  MarkBoundaries(labelling.mLabels.data(), labelling.mWidth, labelling.mHeight, boundary);
}

// As above, on the bare labels.
void MarkBoundaries(const INDEX* labels, std::int32_t width, std::int32_t height, PIXEL_MARKS& boundary) {
  boundary.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t row = y * width;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t p = row + x;
      const bool right = x + 1 < width && labels[p + 1] != labels[p];
      const bool below = y + 1 < height && labels[p + width] != labels[p];
      boundary[p] = (right || below) ? 1 : 0;
    }
  }
}

namespace detail {

/// Largest radius (whole pixels) for which the band is found by trying the
/// few columns in reach; beyond it the lower envelope is cheaper.
const std::int32_t offsetRadiusLimit = 8;

// For every pixel, the row distance to the nearest feature in its column, by
// a downward and an upward pass; `far` where the column has no feature.
void ColumnDistances(const PIXEL_MARKS& features, std::int32_t width, std::int32_t height,
                     std::int32_t far, std::vector<std::int32_t>& g) {
  g.resize(features.size());
  for (std::int32_t x = 0; x < width; ++x) g[x] = features[x] ? 0 : far;
  for (std::int32_t y = 1; y < height; ++y)
    for (std::int32_t x = 0, p = y * width; x < width; ++x, ++p)
      g[p] = features[p] ? 0 : (g[p - width] >= far ? far : g[p - width] + 1);
  for (std::int32_t y = height - 2; y >= 0; --y)
    for (std::int32_t x = 0, p = y * width; x < width; ++x, ++p)
      if (g[p + width] + 1 < g[p]) g[p] = g[p + width] + 1;
}

// Small tolerances: pixel x of a row is near when some column x + d with
// |d| <= tolerance has a feature at most sqrt(t^2 - d^2) rows away.
void BandByOffsets(const std::vector<std::int32_t>& g, std::int32_t width, std::int32_t height,
                   double tolerance, PIXEL_MARKS& near) {
  const std::int32_t radius = static_cast<std::int32_t>(WholeRoot(tolerance * tolerance));
  for (std::int32_t d = -radius; d <= radius; ++d) {
    const std::int64_t reach = WholeRoot(tolerance * tolerance - double(d) * d);
    const std::int32_t from = d < 0 ? -d : 0, to = d > 0 ? width - d : width;
    for (std::int32_t y = 0; y < height; ++y) {
      const std::int32_t* row = &g[static_cast<std::size_t>(y) * width];
      unsigned char* out = &near[static_cast<std::size_t>(y) * width];
      for (std::int32_t x = from; x < to; ++x) out[x] |= (row[x + d] <= reach) ? 1 : 0;
    }
  }
}

// Squared distance from column x to the feature nearest to column i, when
// the nearest feature in column i lies gi rows away.
std::int64_t Parabola(std::int64_t x, std::int64_t i, std::int64_t gi) {
  return (x - i) * (x - i) + gi * gi;
}

// Any tolerance: along each row the lower envelope of the parabolas
// (x - i)^2 + g(i)^2 gives the exact squared distance, evaluated right to
// left. "Far" exceeds every real distance, so a column without a feature
// never wins over one with a feature.
void BandByEnvelope(const std::vector<std::int32_t>& g, std::int32_t width, std::int32_t height,
                    double tolerance, PIXEL_MARKS& near) {
  const double limit = tolerance * tolerance;
  std::vector<std::int32_t> apex(static_cast<std::size_t>(width));   // column of each parabola
  std::vector<std::int32_t> start(static_cast<std::size_t>(width));  // where it begins to be lowest
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t* row = &g[static_cast<std::size_t>(y) * width];
    std::int32_t q = 0;
    apex[0] = 0;
    start[0] = 0;
    for (std::int32_t u = 1; u < width; ++u) {
      while (q >= 0 && Parabola(start[q], apex[q], row[apex[q]]) > Parabola(start[q], u, row[u]))
        --q;
      if (q < 0) {
        q = 0;
        apex[0] = u;
      } else {
        const std::int64_t i = apex[q];
        const std::int64_t numerator =
            std::int64_t(u) * u - i * i + std::int64_t(row[u]) * row[u] - std::int64_t(row[i]) * row[i];
        // The parabola of u crosses that of i at or right of start[q], since
        // it was not lower there: the quotient is never negative, so integer
        // division rounds it down.
        const std::int64_t w = 1 + numerator / (2 * (u - i));
        if (w < width) {
          ++q;
          apex[q] = u;
          start[q] = static_cast<std::int32_t>(w);
        }
      }
    }
    unsigned char* out = &near[static_cast<std::size_t>(y) * width];
    for (std::int32_t u = width - 1; u >= 0; --u) {
      out[u] = double(Parabola(u, apex[q], row[apex[q]])) <= limit ? 1 : 0;
      if (u == start[q]) --q;
    }
  }
}

}  // namespace detail

// Starts from the floating-point root and corrects it by whole steps.
std::int64_t WholeRoot(double value) {
  if (value < 0.0) return -1;
  std::int64_t g = static_cast<std::int64_t>(std::sqrt(value));
  while (double(g + 1) * double(g + 1) <= value) ++g;
  while (g > 0 && double(g) * double(g) > value) --g;
  return g;
}

// Column distances first; then the band by offsets for small tolerances and
// by the lower envelope for larger ones. Both are exact.
void MarkWithinTolerance(const PIXEL_MARKS& features, std::int32_t width, std::int32_t height,
                         double tolerance, PIXEL_MARKS& near) {
  Q_ASSERT(width>=0 && height>=0 && tolerance>=0.0);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Q_ASSERT(features.size()==count);
  near.assign(count, 0);
  bool anyFeature = false;
  for (unsigned char f : features) anyFeature = anyFeature || f != 0;
  if (!anyFeature) return;

  std::vector<std::int32_t> g;
  detail::ColumnDistances(features, width, height, width + height, g);
  if (tolerance < detail::offsetRadiusLimit + 1)
    detail::BandByOffsets(g, width, height, tolerance, near);
  else
    detail::BandByEnvelope(g, width, height, tolerance, near);
}

// Boundaries first, then their tolerance band.
void MakeBoundaryMaps(const CLabelling& labelling, double tolerance, CBoundaryMaps& maps) {
  MakeBoundaryMaps(labelling.mLabels.data(), labelling.mWidth, labelling.mHeight, tolerance, maps);
}

// As above, on the bare labels.
void MakeBoundaryMaps(const INDEX* labels, std::int32_t width, std::int32_t height, double tolerance,
                      CBoundaryMaps& maps) {
  MarkBoundaries(labels, width, height, maps.mBoundary);
  MarkWithinTolerance(maps.mBoundary, width, height, tolerance, maps.mNear);
}

// One pass over the pixels counts both directions. Marks are 0 or 1, so
// sums of marks and of their products count without branches.
CBoundaryMatch MatchBoundaries(const CBoundaryMaps& machine, const CBoundaryMaps& truth) {
  const std::size_t count = machine.mBoundary.size();
  Q_ASSERT(machine.mNear.size()==count && truth.mBoundary.size()==count && truth.mNear.size()==count);
  const unsigned char* machineBoundary = machine.mBoundary.data();
  const unsigned char* machineNear = machine.mNear.data();
  const unsigned char* truthBoundary = truth.mBoundary.data();
  const unsigned char* truthNear = truth.mNear.data();
  CBoundaryMatch match;
  for (std::size_t p = 0; p < count; ++p) {
    match.mMachinePixels += machineBoundary[p];
    match.mMachineMatched += machineBoundary[p] & truthNear[p];
    match.mTruthPixels += truthBoundary[p];
    match.mTruthMatched += truthBoundary[p] & machineNear[p];
  }
  return match;
}

// Harmonic mean, defined as 0 where it would divide by zero.
double FMeasure(double precision, double recall) {
  const double sum = precision + recall;
  return sum > 0.0 ? 2.0 * precision * recall / sum : 0.0;
}

}  // namespace evaluation
