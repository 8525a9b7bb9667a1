#include "evaluation/BlockBoundaries.h"

#include "common/Assert.h"

#include <array>
#include <cstddef>
#include <vector>

namespace evaluation {

// Interior pixels look at their block; the last row and column at their one
// neighbour inside the grid.
void MarkBlockBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  const std::int32_t width = labelling.mWidth, height = labelling.mHeight;
  boundary.assign(static_cast<std::size_t>(labelling.PixelCount()), 0);
  const INDEX* labels = labelling.mLabels.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t row = y * width;
    const bool lastRow = y + 1 == height;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t p = row + x;
      const bool lastColumn = x + 1 == width;
      bool mark = false;
      if (!lastRow && !lastColumn)
        mark = labels[p + 1] != labels[p] || labels[p + width] != labels[p] ||
               labels[p + width + 1] != labels[p];
      else if (lastRow && !lastColumn)
        mark = labels[p + 1] != labels[p];
      else if (!lastRow && lastColumn)
        mark = labels[p + width] != labels[p];
      boundary[p] = mark ? 1 : 0;
    }
  }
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

// Works on a copy framed by one unmarked pixel on every side, so that every
// pixel has eight neighbours. A subiteration's decision for a pixel depends
// only on its neighbourhood, so a pixel that a subiteration kept is looked
// at by that subiteration again only after a neighbour was removed: each
// subiteration has a list of the marked pixels it still has to look at,
// every mark at first, then the marked neighbours of the pixels removed.
// This gives the same marks as looking at every pixel every time.
void ThinMarks(PIXEL_MARKS& marks, std::int32_t width, std::int32_t height) {
  Q_ASSERT(width>=0 && height>=0);
  Q_ASSERT(marks.size()==static_cast<std::size_t>(width)*static_cast<std::size_t>(height));
  static const detail::REMOVAL_TABLES tables = detail::MakeRemovalTables();
  const std::ptrdiff_t stride = std::ptrdiff_t(width) + 2;
  const std::size_t framedSize = static_cast<std::size_t>(stride * (std::ptrdiff_t(height) + 2));
  std::vector<unsigned char> framed(framedSize, 0);
  // Bit p of listed[q]: pixel q is on the list of subiteration p.
  std::vector<unsigned char> listed(framedSize, 0);
  std::vector<std::ptrdiff_t> pending[2];
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      if (marks[static_cast<std::size_t>(y) * width + x]) {
        const std::ptrdiff_t q = (std::ptrdiff_t(y) + 1) * stride + x + 1;
        framed[q] = 1;
        listed[q] = 3;
        pending[0].push_back(q);
      }
  pending[1] = pending[0];

  // x1 .. x8 as offsets in the framed copy.
  const std::ptrdiff_t neighbour[8] = {1,      1 - stride, -stride, -1 - stride,
                                       -1,     -1 + stride, stride, 1 + stride};
  std::vector<std::ptrdiff_t> removed, looking;
  while (!pending[0].empty() || !pending[1].empty()) {
    for (int pass = 0; pass < 2; ++pass) {
      removed.clear();
      looking.swap(pending[pass]);
      pending[pass].clear();
      for (std::ptrdiff_t q : looking) {
        listed[q] &= static_cast<unsigned char>(~(1 << pass));
        if (!framed[q]) continue;
        int code = 0;
        for (int i = 0; i < 8; ++i) code |= framed[q + neighbour[i]] << i;
        if (tables[pass][code]) removed.push_back(q);
      }
      for (std::ptrdiff_t q : removed) framed[q] = 0;
      for (std::ptrdiff_t q : removed)
        for (int i = 0; i < 8; ++i) {
          const std::ptrdiff_t n = q + neighbour[i];
          if (!framed[n]) continue;
          for (int p = 0; p < 2; ++p)
            if (!(listed[n] & (1 << p))) {
              listed[n] |= static_cast<unsigned char>(1 << p);
              pending[p].push_back(n);
            }
        }
    }
  }

  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      marks[static_cast<std::size_t>(y) * width + x] = framed[(std::ptrdiff_t(y) + 1) * stride + x + 1];
}

// The block rule's map, thinned.
void MarkThinBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  MarkBlockBoundaries(labelling, boundary);
  ThinMarks(boundary, labelling.mWidth, labelling.mHeight);
}

}  // namespace evaluation
