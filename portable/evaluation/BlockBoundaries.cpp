#include "evaluation/BlockBoundaries.h"

#include "common/Assert.h"

#include <algorithm>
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

/// Of several boolean masks, where at least two are set.
inline std::uint64_t AtLeastTwo(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  return (a & b) | (c & d) | ((a | b) & (c | d));
}

/// Of the 64 pixels of a word of marks `p`, those that subiteration `pass`
/// removes, the removal conditions evaluated for all 64 at once from the
/// masks of their neighbours x1 .. x8 (bit i of xk: pixel i's neighbour xk
/// is marked).
inline std::uint64_t Removals(int pass, std::uint64_t p, std::uint64_t x1, std::uint64_t x2, std::uint64_t x3,
                              std::uint64_t x4, std::uint64_t x5, std::uint64_t x6, std::uint64_t x7,
                              std::uint64_t x8) {
  // p joins exactly one run of marks around it.
  const std::uint64_t c1 = ~x1 & (x2 | x3), c2 = ~x3 & (x4 | x5), c3 = ~x5 & (x6 | x7), c4 = ~x7 & (x8 | x1);
  const std::uint64_t oneRun = (c1 | c2 | c3 | c4) & ~AtLeastTwo(c1, c2, c3, c4);
  // 2 <= min(N1, N2) <= 3.
  const std::uint64_t a1 = x1 | x2, a2 = x3 | x4, a3 = x5 | x6, a4 = x7 | x8;
  const std::uint64_t b1 = x2 | x3, b2 = x4 | x5, b3 = x6 | x7, b4 = x8 | x1;
  const std::uint64_t bothFour = a1 & a2 & a3 & a4 & b1 & b2 & b3 & b4;
  const std::uint64_t fewNeighbours = AtLeastTwo(a1, a2, a3, a4) & AtLeastTwo(b1, b2, b3, b4) & ~bothFour;
  const std::uint64_t kept = pass == 0 ? (x2 | x3 | ~x8) & x1 : (x6 | x7 | ~x4) & x5;
  return p & oneRun & fewNeighbours & ~kept;
}

}  // namespace detail

// A subiteration decides for all 64 pixels of a word at once, every
// decision taken on the marks as they were before it. A word's decisions
// depend only on it and its eight neighbouring words, so a subiteration
// looks only at the words next to a word that changed since it last looked
// (every word with a mark at first): the others would keep every mark
// again. This gives the same marks as looking at every pixel every time.
void CThinning::Thin(CMarkGrid& marks) {
  const std::size_t words = marks.mWords.size();
  const std::ptrdiff_t stride = marks.mStride;
  std::uint64_t* bits = marks.mWords.data();
  for (int pass = 0; pass < 2; ++pass) {
    mDirty[pass].assign(words, 0);
    mLooking[pass].clear();
  }
  for (std::size_t q = 0; q < words; ++q)
    if (bits[q] != 0) {
      mDirty[0][q] = mDirty[1][q] = 1;
      mLooking[0].push_back(static_cast<std::ptrdiff_t>(q));
    }
  mLooking[1] = mLooking[0];

  while (!mLooking[0].empty() || !mLooking[1].empty()) {
    for (int pass = 0; pass < 2; ++pass) {
      mRemovals.clear();
      mLooked.swap(mLooking[pass]);
      mLooking[pass].clear();
      for (std::ptrdiff_t q : mLooked) {
        mDirty[pass][q] = 0;
        if (bits[q] == 0) continue;
        // x1 .. x8 counter-clockwise from the right neighbour.
        const std::uint64_t* up = bits + q - stride;
        const std::uint64_t* here = bits + q;
        const std::uint64_t* down = bits + q + stride;
        auto right = [](const std::uint64_t* w) { return (w[0] >> 1) | (w[1] << 63); };
        auto left = [](const std::uint64_t* w) { return (w[0] << 1) | (w[-1] >> 63); };
        const std::uint64_t removed = detail::Removals(pass, here[0], right(here), right(up), up[0], left(up),
                                                       left(here), left(down), down[0], right(down));
        if (removed != 0) mRemovals.push_back({q, removed});
      }
      for (const auto& removal : mRemovals) bits[removal.first] &= ~removal.second;
      // The words whose pixels have a removed pixel among their eight
      // neighbours: the word and those above and below it, and the words
      // to either side (and their diagonals) only when a removal touches
      // the word's first or last pixel.
      for (const auto& removal : mRemovals) {
        const std::ptrdiff_t from = (removal.second & 1) ? -1 : 0;
        const std::ptrdiff_t to = (removal.second >> 63) ? 1 : 0;
        for (std::ptrdiff_t dy = -stride; dy <= stride; dy += stride)
          for (std::ptrdiff_t dx = from; dx <= to; ++dx) {
            const std::ptrdiff_t n = removal.first + dy + dx;
            for (int p = 0; p < 2; ++p)
              if (!mDirty[p][n]) {
                mDirty[p][n] = 1;
                mLooking[p].push_back(n);
              }
          }
      }
    }
  }
}

// The marks as bits, thinned, and back.
void ThinMarks(PIXEL_MARKS& marks, std::int32_t width, std::int32_t height) {
  Q_ASSERT(width>=0 && height>=0);
  Q_ASSERT(marks.size()==static_cast<std::size_t>(width)*static_cast<std::size_t>(height));
  CMarkGrid grid;
  grid.Reset(width, height);
  for (std::size_t p = 0; p < marks.size(); ++p)
    if (marks[p]) grid.Mark(static_cast<std::int32_t>(p));
  CThinning thinning;
  thinning.Thin(grid);
  std::fill(marks.begin(), marks.end(), 0);
  grid.ForEach([&](std::ptrdiff_t q) { return grid.mWords[q]; },
               [&](std::int32_t p) { marks[static_cast<std::size_t>(p)] = 1; });
}

// The block rule's map, thinned.
void MarkThinBoundaries(const CLabelling& labelling, PIXEL_MARKS& boundary) {
  MarkBlockBoundaries(labelling, boundary);
  ThinMarks(boundary, labelling.mWidth, labelling.mHeight);
}

}  // namespace evaluation
