#ifndef QUARROW_EVALUATION_BLOCKBOUNDARIES_H
#define QUARROW_EVALUATION_BLOCKBOUNDARIES_H

#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Labelling.h"
#include "evaluation/MarkGrid.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace evaluation {

/// Marks the boundary pixels of a labelling by the 2 by 2 block rule:
/// - a pixel (x, y) in neither the last row nor the last column is a
///   boundary pixel when the block (x, y), (x + 1, y), (x, y + 1),
///   (x + 1, y + 1) holds more than one label;
/// - in the last row (but not the last column), when it differs from its
///   right neighbour;
/// - in the last column (but not the last row), when it differs from its
///   lower neighbour;
/// - the bottom-right pixel never.
/// Where two regions meet along a straight line this gives a line one pixel
/// thick on the upper or left side; at corners and junctions it gives
/// clumps up to two pixels thick, which ThinMarks then takes away.
void MarkBlockBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary);

/// Whether pixel `p` of a width by height grid of labels (row-major), at
/// column `x`, in the last row or not, is a boundary pixel by the block
/// rule of MarkBlockBoundaries.
inline bool IsBlockBoundaryAt(const INDEX* labels, std::int32_t width, std::int32_t p, std::int32_t x, bool lastRow) {
  const bool lastColumn = x + 1 == width;
  if (!lastRow && !lastColumn)
    return labels[p + 1] != labels[p] || labels[p + width] != labels[p] || labels[p + width + 1] != labels[p];
  if (lastRow && !lastColumn) return labels[p + 1] != labels[p];
  if (!lastRow && lastColumn) return labels[p + width] != labels[p];
  return false;
}

/// Whether pixel `p` of a width by height grid of labels (row-major) is a
/// boundary pixel by the block rule of MarkBlockBoundaries.
inline bool IsBlockBoundary(const INDEX* labels, std::int32_t width, std::int32_t height, std::int32_t p) {
  return IsBlockBoundaryAt(labels, width, p, p % width, p >= width * (height - 1));
}

/// Thins the marks to lines one pixel wide, keeping their connectivity and
/// their end points: the two-subiteration parallel thinning of Guo and Hall
/// (1989), its two subiterations repeated until neither removes a mark.
/// Pixels outside the grid count as unmarked.
///
/// With x1 .. x8 the eight neighbours of a marked pixel p, counter-clockwise
/// from the right one as the image is seen (x1 = (x+1, y), x2 = (x+1, y-1),
/// x3 = (x, y-1), ..., x8 = (x+1, y+1)), p is removed in a subiteration when
/// - exactly one i in 1..4 has x(2i-1) unmarked and x(2i) or x(2i+1) marked
///   (x9 = x1): p joins exactly one run of marks around it;
/// - 2 <= min(N1, N2) <= 3, where N1 counts the k in 1..4 with x(2k-1) or
///   x(2k) marked and N2 those with x(2k) or x(2k+1) marked: p is neither an
///   end point nor inside a solid patch;
/// - in the first subiteration, (x2 or x3 or not x8) and x1 is false; in the
///   second, (x6 or x7 or not x4) and x5 is false.
/// Within a subiteration every decision is taken on the marks as they were
/// before it, so the result does not depend on the order of the pixels.
void ThinMarks(PIXEL_MARKS& marks, std::int32_t width, std::int32_t height);

/// ThinMarks on a grid of marks as bits, 64 pixels at a time, in place. It
/// keeps its working space from one call to the next; a call looks at the
/// words of the grid once and then only near the marks it removes.
class CThinning {
 public:
  void Thin(CMarkGrid& marks);

 private:
  std::vector<unsigned char> mDirty[2];     ///< per subiteration: words on its list
  std::vector<std::ptrdiff_t> mLooking[2];  ///< per subiteration: the words it looks at next
  std::vector<std::ptrdiff_t> mLooked;
  std::vector<std::pair<std::ptrdiff_t, std::uint64_t>> mRemovals;
};
/// MarkBlockBoundaries, then ThinMarks: the boundary map that the standard
/// protocol matches, for a level and for a ground truth alike.
void MarkThinBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary);

}  // namespace evaluation

#endif
