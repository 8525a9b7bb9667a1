#include "evaluation/BlockBoundaries.h"

#include "common/Assert.h"

#include <array>
#include <cstddef>
#include <vector>

namespace evaluation {

// Every pixel by the block rule.
void MarkBlockBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  const std::int32_t count = labelling.PixelCount();
  boundary.resize(static_cast<std::size_t>(count));
  for (std::int32_t p = 0; p < count; ++p)
    boundary[p] = IsBlockBoundary(labelling.mLabels.data(), labelling.mWidth, labelling.mHeight, p) ? 1 : 0;
}

namespace detail {

/// For each subiteration, whether a marked pixel is removed, by the code of
/// its eight neighbours: bit i - 1 set when x_i is marked.
typedef std::array<std::array<bool, 256>, 2> REMOVAL_TABLES;

// The removal conditions of both subiterations for every neighbourhood.
REMOVAL_TABLES MakeRemovalTables() {
  REMOVAL_TABLES tables;
  for (int code = 0; code < 256; ++code) {
    bool x[10];
    for (int i = 1; i <= 8; ++i) x[i] = (code >> (i - 1)) & 1;
    x[9] = x[1];
    int crossings = 0, n1 = 0, n2 = 0;
    for (int i = 1; i <= 4; ++i) {
      crossings += (!x[2 * i - 1] && (x[2 * i] || x[2 * i + 1])) ? 1 : 0;
      n1 += (x[2 * i - 1] || x[2 * i]) ? 1 : 0;
      n2 += (x[2 * i] || x[2 * i + 1]) ? 1 : 0;
    }
    const int n = n1 < n2 ? n1 : n2;
    const bool common = crossings == 1 && n >= 2 && n <= 3;
    tables[0][code] = common && !((x[2] || x[3] || !x[8]) && x[1]);
    tables[1][code] = common && !((x[6] || x[7] || !x[4]) && x[5]);
  }
  return tables;
}

}  // namespace detail

// Works on a copy framed by one unmarked pixel on every side, so that
// every pixel has eight neighbours. A subiteration's decision for a pixel
// depends only on its neighbourhood, so a pixel that a subiteration kept is
// looked at by that subiteration again only after a neighbour was removed:
// each subiteration has a list of the marked pixels it still has to look
// at, every mark at first, then the marked neighbours of the pixels
// removed. This gives the same marks as looking at every pixel every time.
// The framed copy is cleared again from the list of marks.
void CThinning::Thin(const std::vector<std::int32_t>& marked, std::int32_t width, std::int32_t height,
                     std::vector<std::int32_t>& thinned) {
  Q_ASSERT(width>=0 && height>=0);
  static const detail::REMOVAL_TABLES tables = detail::MakeRemovalTables();
  const std::ptrdiff_t stride = std::ptrdiff_t(width) + 2;
  if (width != mWidth || height != mHeight) {
    const std::size_t framedSize = static_cast<std::size_t>(stride * (std::ptrdiff_t(height) + 2));
    mFramed.assign(framedSize, 0);
    // Bit p of mListed[q]: pixel q is on the list of subiteration p.
    mListed.assign(framedSize, 0);
    mWidth = width;
    mHeight = height;
  }
  auto framedOf = [&](std::int32_t p) { return (std::ptrdiff_t(p / width) + 1) * stride + p % width + 1; };
  mPending[0].clear();
  for (std::int32_t p : marked) {
    Q_ASSERT(p >= 0 && std::int64_t(p) < std::int64_t(width) * height);
    const std::ptrdiff_t q = framedOf(p);
    mFramed[q] = 1;
    mListed[q] = 3;
    mPending[0].push_back(q);
  }
  mPending[1] = mPending[0];

  // x1 .. x8 as offsets in the framed copy.
  const std::ptrdiff_t neighbour[8] = {1,      1 - stride, -stride, -1 - stride,
                                       -1,     -1 + stride, stride, 1 + stride};
  while (!mPending[0].empty() || !mPending[1].empty()) {
    for (int pass = 0; pass < 2; ++pass) {
      mRemoved.clear();
      mLooking.swap(mPending[pass]);
      mPending[pass].clear();
      for (std::ptrdiff_t q : mLooking) {
        mListed[q] &= static_cast<unsigned char>(~(1 << pass));
        if (!mFramed[q]) continue;
        int code = 0;
        for (int i = 0; i < 8; ++i) code |= mFramed[q + neighbour[i]] << i;
        if (tables[pass][code]) mRemoved.push_back(q);
      }
      for (std::ptrdiff_t q : mRemoved) mFramed[q] = 0;
      for (std::ptrdiff_t q : mRemoved)
        for (int i = 0; i < 8; ++i) {
          const std::ptrdiff_t n = q + neighbour[i];
          if (!mFramed[n]) continue;
          for (int p = 0; p < 2; ++p)
            if (!(mListed[n] & (1 << p))) {
              mListed[n] |= static_cast<unsigned char>(1 << p);
              mPending[p].push_back(n);
            }
        }
    }
  }

  thinned.clear();
  for (std::int32_t p : marked) {
    const std::ptrdiff_t q = framedOf(p);
    if (mFramed[q]) thinned.push_back(p);
    mFramed[q] = 0;
    mListed[q] = 0;
  }
}

// The marks as a list, thinned, and back.
void ThinMarks(PIXEL_MARKS& marks, std::int32_t width, std::int32_t height) {
  Q_ASSERT(width>=0 && height>=0);
  Q_ASSERT(marks.size()==static_cast<std::size_t>(width)*static_cast<std::size_t>(height));
  std::vector<std::int32_t> marked, thinned;
  for (std::size_t p = 0; p < marks.size(); ++p)
    if (marks[p]) marked.push_back(static_cast<std::int32_t>(p));
  CThinning thinning;
  thinning.Thin(marked, width, height, thinned);
  std::fill(marks.begin(), marks.end(), 0);
  for (std::int32_t p : thinned) marks[static_cast<std::size_t>(p)] = 1;
}

// The block rule's map, thinned.
void MarkThinBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  MarkBlockBoundaries(labelling, boundary);
  ThinMarks(boundary, labelling.mWidth, labelling.mHeight);
}

}  // namespace evaluation
