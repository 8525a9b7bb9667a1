/*
 * Accumulates, over a series of segmentations, how often neighbouring pixels differ, and turns the
 * counts into fractions and a grey picture. AddLevel raises the counts and the level total; Grid
 * and Pixels only read them through Value, so they may be called between levels. SaliencyPicture
 * needs no counter, just values matching the given size.
 */
#include "view/Saliency.h"

#include "common/Assert.h"

#include <algorithm>
#include <cmath>

namespace view {

CSaliencyCounter::CSaliencyCounter(std::int32_t width, std::int32_t height)
    : mWidth(width),
      mHeight(height),
      mAcross(std::size_t(width - 1) * height, 0),
      mDown(std::size_t(width) * (height - 1), 0) {
  Q_ASSERT(width >= 1 && height >= 1);
}

// Every differing pair of neighbours adds one to its boundary element.
void CSaliencyCounter::AddLevel(const segmentation::SEGMENTATION& level) {
  Q_ASSERT(level.Width() == mWidth && level.Height() == mHeight);
  for (std::int32_t y = 0; y < mHeight; ++y)
    for (std::int32_t x = 0; x < mWidth; ++x) {
      const INDEX here = level(x, y);
      // The last column has no right neighbour, so rows of mAcross are mWidth - 1 long: at width
      // 3, the pair (1, 1) | (2, 1) is entry 1 * 2 + 1 = 3.
      if (x + 1 < mWidth && level(x + 1, y) != here) ++mAcross[std::size_t(y) * (mWidth - 1) + x];
      if (y + 1 < mHeight && level(x, y + 1) != here) ++mDown[std::size_t(y) * mWidth + x];
    }
  ++mLevels;
}

// Every count shares the divisor mLevels, so 3 of 4 levels gives 0.75; the test avoids dividing by
// zero.
float CSaliencyCounter::Value(std::uint32_t count) const {
  return mLevels == 0 ? 0.0f : static_cast<float>(double(count) / mLevels);
}

// Boundary elements from the counts, then the crossings from them.
std::vector<float> CSaliencyCounter::Grid() const {
  const std::int32_t width = 2 * mWidth - 1, height = 2 * mHeight - 1;
  std::vector<float> grid(std::size_t(width) * height, 0.0f);
  auto at = [&](std::int32_t gx, std::int32_t gy) -> float& { return grid[std::size_t(gy) * width + gx]; };
  for (std::int32_t y = 0; y < mHeight; ++y)
    for (std::int32_t x = 0; x + 1 < mWidth; ++x) at(2 * x + 1, 2 * y) = Value(mAcross[std::size_t(y) * (mWidth - 1) + x]);
  for (std::int32_t y = 0; y + 1 < mHeight; ++y)
    for (std::int32_t x = 0; x < mWidth; ++x) at(2 * x, 2 * y + 1) = Value(mDown[std::size_t(y) * mWidth + x]);
  // Must follow both loops above, whose results it reads. Width and height are odd, so gx + 1 and
  // gy + 1 stay inside the grid.
  for (std::int32_t gy = 1; gy < height; gy += 2)
    for (std::int32_t gx = 1; gx < width; gx += 2)
      at(gx, gy) = std::max(std::max(at(gx, gy - 1), at(gx, gy + 1)), std::max(at(gx - 1, gy), at(gx + 1, gy)));
  return grid;
}

// Works from the counts directly, without crossings: after 4 levels, a right count of 1 and a
// lower count of 3 give 0.75.
std::vector<float> CSaliencyCounter::Pixels() const {
  std::vector<float> pixels(std::size_t(mWidth) * mHeight, 0.0f);
  for (std::int32_t y = 0; y < mHeight; ++y)
    for (std::int32_t x = 0; x < mWidth; ++x) {
      float value = 0.0f;
      if (x + 1 < mWidth) value = Value(mAcross[std::size_t(y) * (mWidth - 1) + x]);
      if (y + 1 < mHeight) value = std::max(value, Value(mDown[std::size_t(y) * mWidth + x]));
      pixels[std::size_t(y) * mWidth + x] = value;
    }
  return pixels;
}

void SaliencyPicture(const std::vector<float>& values, std::int32_t width, std::int32_t height, PICTURE& picture) {
  Q_ASSERT(values.size() == std::size_t(width) * height);
  picture.Reset(width, height, 3, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A value of 0.75 gives 63.75, rounded to 64; the clamp below keeps values outside 0..1 from
    // wrapping in the cast.
    const long grey = std::lround(255.0 * (1.0 - double(values[i])));
    const unsigned char g = static_cast<unsigned char>(std::min(255L, std::max(0L, grey)));
    picture.Data()[3 * i] = picture.Data()[3 * i + 1] = picture.Data()[3 * i + 2] = g;
  }
}

}  // namespace view
