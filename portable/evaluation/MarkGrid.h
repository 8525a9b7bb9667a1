#ifndef QUARROW_EVALUATION_MARKGRID_H
#define QUARROW_EVALUATION_MARKGRID_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace evaluation {

/// Pixel marks of a width by height grid as rows of bits, 64 pixels a word,
/// framed by a row of words above and below and a word on either side that
/// stay 0, so that every word of the grid has eight neighbouring words.
///
/// Invariants: mWords has mStride * (mHeight + 2) entries; row y's word w
/// (pixels 64 w .. 64 w + 63, pixel x in bit x % 64) is entry
/// (y + 1) * mStride + w + 1; bits of no pixel (the frame, and those past
/// the row's end) are 0.
struct CMarkGrid {
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::ptrdiff_t mStride = 0;
  std::vector<std::uint64_t> mWords;

  /// A width by height grid without marks.
  void Reset(std::int32_t width, std::int32_t height) {
    mWidth = width;
    mHeight = height;
    mStride = std::ptrdiff_t(width) / 64 + 3;
    mWords.assign(static_cast<std::size_t>(mStride * (std::ptrdiff_t(height) + 2)), 0);
  }
  /// The word of pixel (x, y).
  std::ptrdiff_t Word(std::int32_t x, std::int32_t y) const { return (std::ptrdiff_t(y) + 1) * mStride + x / 64 + 1; }
  void Mark(std::int32_t p) { mWords[Word(p % mWidth, p / mWidth)] |= std::uint64_t(1) << ((p % mWidth) & 63); }
  void Unmark(std::int32_t p) { mWords[Word(p % mWidth, p / mWidth)] &= ~(std::uint64_t(1) << ((p % mWidth) & 63)); }

  /// Calls visit(p) for every pixel p whose bit is set in `bits(word)`, a
  /// function of a word's place, in ascending order of p.
  template <class BITS, class VISIT>
  void ForEach(BITS bits, VISIT visit) const {
    for (std::int32_t y = 0; y < mHeight; ++y)
      for (std::int32_t w = 0; w * 64 < mWidth; ++w) {
        const std::ptrdiff_t q = Word(w * 64, y);
        for (std::uint64_t found = bits(q); found != 0; found &= found - 1)
          visit(y * mWidth + w * 64 + __builtin_ctzll(found));
      }
  }
  /// The marked pixels, ascending.
  void List(std::vector<std::int32_t>& pixels) const {
    pixels.clear();
    ForEach([&](std::ptrdiff_t q) { return mWords[q]; }, [&](std::int32_t p) { pixels.push_back(p); });
  }
};

}  // namespace evaluation

#endif
