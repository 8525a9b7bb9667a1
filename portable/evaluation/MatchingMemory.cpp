/*
 * Gives two independent sizes for the graph of pixel pairs within a Euclidean reach. One is a
 * bound per pixel that needs only the reach and the image size; the other is the exact count for
 * two given boundaries. Both cut the disc into rows and take each row's half-width from WholeRoot,
 * so no square root is needed per pair.
 */
#include "evaluation/MatchingMemory.h"

#include "evaluation/BoundaryMeasures.h"

#include <algorithm>

namespace evaluation {

std::int64_t OffsetsWithinReach(double reach, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const double square = reach * reach;
  // Two pixels of the image are at most height - 1 rows apart, so a larger reach adds no rows.
  const std::int64_t rows = std::min<std::int64_t>(WholeRoot(square), height - 1);
  std::int64_t offsets = 0;
  for (std::int64_t dy = -rows; dy <= rows; ++dy) {
    const std::int64_t across = std::min<std::int64_t>(WholeRoot(square - double(dy) * dy), width - 1);
    // Columns -across to across. With reach 2 in a large image, the rows give 1 + 3 + 5 + 3 + 1 =
    // 13.
    offsets += 2 * across + 1;
  }
  return offsets;
}

// For each pixel of the side with fewer, the marks of the other side in
// each row of its window, 64 at a time.
std::int64_t PairsWithinReach(const CBoundaryPixels& level, const CBoundaryPixels& truth, double reach) {
  // Distance is symmetric, so swapping the sides leaves the count unchanged while the outer loop
  // runs over the shorter list.
  const CBoundaryPixels& scanned = level.Count() <= truth.Count() ? level : truth;
  const CBoundaryPixels& other = level.Count() <= truth.Count() ? truth : level;
  const std::int64_t width = other.mWidth, height = other.mHeight;
  if (scanned.Count() == 0 || other.Count() == 0) return 0;
  const double square = reach * reach;
  const std::int64_t radius = std::min<std::int64_t>(WholeRoot(square), height - 1);
  std::vector<std::int64_t> rowReach(static_cast<std::size_t>(radius) + 1);
  for (std::int64_t dy = 0; dy <= radius; ++dy) rowReach[dy] = WholeRoot(square - double(dy) * dy);
  std::int64_t pairs = 0;
  for (const std::int32_t p : scanned.mPixels) {
    const std::int64_t x = p % width, y = p / width;
    for (std::int64_t yy = std::max<std::int64_t>(0, y - radius); yy <= std::min(height - 1, y + radius); ++yy) {
      const std::int64_t k = rowReach[yy < y ? y - yy : yy - y];
      const std::int64_t left = std::max<std::int64_t>(0, x - k), right = std::min(width - 1, x + k);
      const std::uint64_t* row = other.mRowBits.data() + yy * other.mWordsPerRow;
      for (std::int64_t word = left >> 6; word <= right >> 6; ++word) {
        std::uint64_t bits = row[word];
        if (word == left >> 6) bits &= ~std::uint64_t(0) << (left & 63);
        // Skipped when right ends on bit 63, since shifting a 64-bit value by 64 is undefined.
        // Both masks apply when the window fits one word: left 70 and right 75 keep bits 6 to 11
        // of word 1.
        if (word == right >> 6 && (right & 63) != 63) bits &= (std::uint64_t(1) << ((right & 63) + 1)) - 1;
        pairs += __builtin_popcountll(bits);
      }
    }
  }
  return pairs;
}

}  // namespace evaluation
