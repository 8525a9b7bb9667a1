#ifndef QUARROW_EVALUATION_BOUNDARYMEASURES_H
#define QUARROW_EVALUATION_BOUNDARYMEASURES_H

#include "evaluation/Labelling.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// One mark (0 or 1) per pixel, row-major like the labelling it belongs to.
typedef std::vector<unsigned char> PIXEL_MARKS;

/// Marks the boundary pixels of a labelling: pixel (x, y) is a boundary
/// pixel if its right neighbour (x + 1, y) or its lower neighbour (x, y + 1)
/// exists and has a different label. So a boundary between two regions is
/// one pixel thick and lies on the left or upper side of it; the last
/// column and the last row are boundary pixels only through their other
/// neighbour.
void MarkBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary);

/// The same for a width by height grid of labels, row-major.
void MarkBoundaries(const INDEX* labels, std::int32_t width, std::int32_t height, PIXEL_MARKS& boundary);

/// The largest whole g >= 0 with g * g <= value, or -1 for a negative
/// value: how many whole pixels a distance reaches.
std::int64_t WholeRoot(double value);

/// Marks every pixel whose Euclidean distance (between pixel centres) to
/// the nearest marked pixel of `features` is at most `tolerance` (>= 0):
/// tolerance 0 marks the features themselves, 1 also their 4-neighbours,
/// 1.5 their 8-neighbours. Marks nothing if `features` has no mark. Linear
/// in the pixel count whatever the tolerance, through an exact squared
/// distance transform (rows of column distances, then the lower envelope
/// of parabolas along each row).
void MarkWithinTolerance(const PIXEL_MARKS& features, std::int32_t width, std::int32_t height,
                         double tolerance, PIXEL_MARKS& near);

/// The boundary of a labelling and the pixels within tolerance of it: made
/// once per ground truth and once per level.
struct CBoundaryMaps {
  PIXEL_MARKS mBoundary;
  PIXEL_MARKS mNear;
};

/// MarkBoundaries, then MarkWithinTolerance of those boundaries.
void MakeBoundaryMaps(const CLabelling& labelling, double tolerance, CBoundaryMaps& maps);

/// The same for a width by height grid of labels, row-major.
void MakeBoundaryMaps(const INDEX* labels, std::int32_t width, std::int32_t height, double tolerance,
                      CBoundaryMaps& maps);

/// Boundary pixels of a machine segmentation and of a ground truth, and how
/// many of each lie within tolerance of the other's boundary.
struct CBoundaryMatch {
  std::int64_t mMachinePixels = 0;
  std::int64_t mMachineMatched = 0;
  std::int64_t mTruthPixels = 0;
  std::int64_t mTruthMatched = 0;

  /// Matched machine boundary pixels over all machine boundary pixels; 1
  /// when the machine segmentation has no boundary (nothing was wrong).
  double Precision() const {
    return mMachinePixels == 0 ? 1.0 : double(mMachineMatched) / double(mMachinePixels);
  }
  /// Matched truth boundary pixels over all truth boundary pixels; 1 when
  /// the ground truth has no boundary (nothing was missed).
  double Recall() const {
    return mTruthPixels == 0 ? 1.0 : double(mTruthMatched) / double(mTruthPixels);
  }
};

/// Counts the boundary pixels of each side and those within tolerance of
/// the other side's boundary. Asserts that all four maps have one size.
CBoundaryMatch MatchBoundaries(const CBoundaryMaps& machine, const CBoundaryMaps& truth);

/// 2PR / (P + R), and 0 when P and R are both 0.
double FMeasure(double precision, double recall);

}  // namespace evaluation

#endif
