/*
 * Turns a segmentation, which is a grid of region indexes, and the image it belongs to into
 * three-channel pictures, and scales both down or up to tile size. Boundaries are drawn over an
 * existing picture of the grid's size, such as ToColourPicture makes, while region painting sizes
 * its own picture and takes its colours from a table built by MeanColours or FirstPixelColours.
 * Image and grid resizing share SourceSpan, so a target pixel refers to the same source area in
 * both. Flat index lists are matched to image samples by row-major position alone. No state is
 * kept between calls.
 */
#include "view/SegmentationPicture.h"

#include "common/Assert.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace view {
namespace detail {

unsigned char* PixelAt(PICTURE& picture, std::int32_t x, std::int32_t y) {
  // Widening y first keeps the offset of a large picture from overflowing 32 bits. The factor 3
  // assumes a three-channel picture, and x and y are not range-checked.
  return picture.mData + (std::int64_t(y) * picture.Width() + x) * 3;
}

void SetPixel(PICTURE& picture, std::int32_t x, std::int32_t y, const CRgb& c) {
  unsigned char* p = PixelAt(picture, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

/// Sums of one region's samples, for its mean colour.
struct CColourSum {
  std::uint64_t mSum[3] = {0, 0, 0};
  std::uint64_t mCount = 0;
};

unsigned char RoundedMean(std::uint64_t sum, std::uint64_t count) {
  // Adding half the divisor rounds halves up in integers: sum 5 over count 2 gives (10 + 2) / 4 =
  // 3. The count must not be zero; a mean of byte samples is at most 255, so the cast loses
  // nothing.
  return static_cast<unsigned char>((2 * sum + count) / (2 * count));
}

}  // namespace detail

INDEX CountRegions(const segmentation::SEGMENTATION& regions) {
  std::unordered_set<INDEX> seen(regions.Indexes().begin(), regions.Indexes().end());
  return static_cast<INDEX>(seen.size());
}

bool IsBoundaryPixel(const segmentation::SEGMENTATION& regions, std::int32_t x, std::int32_t y) {
  const INDEX here = regions(x, y);
  // The range tests come first so that no neighbour outside the grid is read. Pixels in the last
  // column are compared only downwards, those in the last row only to the right, and diagonal
  // neighbours do not count.
  return (x + 1 < regions.Width() && regions(x + 1, y) != here) ||
         (y + 1 < regions.Height() && regions(x, y + 1) != here);
}

void ToColourPicture(const image::TImagePointer<unsigned char>& source, PICTURE& picture) {
  const std::int32_t channels = source.PixelDimension();
  Q_ASSERT(channels==1 || channels==3);
  picture.Reset(source.Width(), source.Height(), 3, 0);
  const std::int64_t pixels = std::int64_t(source.Width()) * source.Height();
  for (std::int64_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) picture.mData[i * 3 + c] = source.Data()[i * channels + (channels == 3 ? c : 0)];
}

void DrawBoundaries(const segmentation::SEGMENTATION& regions, PICTURE& picture, const CBoundaryStyle& style) {
  Q_ASSERT(picture.PixelDimension()==3 && picture.Width()==regions.Width() && picture.Height()==regions.Height());
  Q_ASSERT(style.mThickness>=1 && style.mThickness<=kMaxBoundaryThickness);
  const std::int32_t width = regions.Width(), height = regions.Height();
  // Division truncates towards zero, so thickness 2 gives low = -1 / 2 = 0 and high = 1, and
  // thickness 3 gives -1 and 1.
  const std::int32_t low = -(style.mThickness - 1) / 2, high = style.mThickness / 2;
  // Every pixel's colour is chosen from the picture as it was, so the
  // pixels are marked first and drawn afterwards.
  std::vector<unsigned char> drawn(std::size_t(width) * height, 0);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      if (!IsBoundaryPixel(regions, x, y)) continue;
      for (std::int32_t dy = low; dy <= high; ++dy)
        for (std::int32_t dx = low; dx <= high; ++dx) {
          const std::int32_t tx = x + dx, ty = y + dy;
          // Marks that fall outside the picture are dropped, so thick lines are cut at its edges.
          if (tx >= 0 && tx < width && ty >= 0 && ty < height) drawn[std::size_t(ty) * width + tx] = 1;
        }
    }
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      if (!drawn[std::size_t(y) * width + x]) continue;
      const unsigned char* p = detail::PixelAt(picture, x, y);
      CRgb below;
      below.r = p[0];
      below.g = p[1];
      below.b = p[2];
      detail::SetPixel(picture, x, y, style.mFixedColour ? style.mColour : ContrastingColour(below));
    }
}

REGION_COLOURS MeanColours(const image::TImagePointer<unsigned char>& source,
                           const segmentation::SEGMENTATION& regions) {
  const std::int32_t channels = source.PixelDimension();
  Q_ASSERT((channels==1 || channels==3) && source.Width()==regions.Width() && source.Height()==regions.Height());
  std::unordered_map<INDEX, detail::CColourSum> sums;
  const std::vector<INDEX>& indexes = regions.Indexes();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // The first sample of an index creates its zeroed entry, and the increment below follows in
    // the same pass, so every entry has a count of at least 1 when RoundedMean divides by it.
    detail::CColourSum& sum = sums[indexes[i]];
    for (int c = 0; c < 3; ++c) sum.mSum[c] += source.Data()[i * channels + (channels == 3 ? c : 0)];
    ++sum.mCount;
  }
  REGION_COLOURS means;
  for (const auto& entry : sums) {
    const detail::CColourSum& sum = entry.second;
    CRgb mean;
    mean.r = detail::RoundedMean(sum.mSum[0], sum.mCount);
    mean.g = detail::RoundedMean(sum.mSum[1], sum.mCount);
    mean.b = detail::RoundedMean(sum.mSum[2], sum.mCount);
    means[entry.first] = mean;
  }
  return means;
}

void PaintRegions(const segmentation::SEGMENTATION& regions, const REGION_COLOURS& colours,
                  PICTURE& picture) {
  picture.Reset(regions.Width(), regions.Height(), 3, 0);
  for (std::int32_t y = 0; y < regions.Height(); ++y)
    for (std::int32_t x = 0; x < regions.Width(); ++x) {
      const auto found = colours.find(regions(x, y));
      detail::SetPixel(picture, x, y, found != colours.end() ? found->second : RegionColour(regions(x, y)));
    }
}

// The first time row-major order meets a region, its pixel names the colour.
REGION_COLOURS FirstPixelColours(const segmentation::SEGMENTATION& regions) {
  REGION_COLOURS colours;
  const std::vector<INDEX>& indexes = regions.Indexes();
  // Only the first position p of an index is stored; later pixels of that region find the entry
  // and leave it alone. For the row 7 7 4, region 7 gets RegionColour(0) and region 4 gets
  // RegionColour(2).
  for (std::size_t p = 0; p < indexes.size(); ++p)
    if (colours.find(indexes[p]) == colours.end()) colours.emplace(indexes[p], RegionColour(static_cast<INDEX>(p)));
  return colours;
}

void PaintRegions(const segmentation::SEGMENTATION& regions, PICTURE& picture) {
  // The table holds every index in the grid, so the fallback to the region's own index is not
  // reached on this path.
  PaintRegions(regions, FirstPixelColours(regions), picture);
}

void SourceSpan(std::int32_t t, std::int32_t from, std::int32_t to, std::int32_t& first,
                std::int32_t& last) {
  // Each span's unadjusted end is the next span's start, so shrinking uses every source pixel
  // once: from 5 to 2 gives [0, 2) and [2, 5). The products are 64-bit because two large sides
  // overflow 32 bits.
  first = static_cast<std::int32_t>(std::int64_t(t) * from / to);
  last = static_cast<std::int32_t>((std::int64_t(t) + 1) * from / to);
  // Enlarging can round both ends to the same pixel: from 2 to 5, t = 0 gives 0 and 0, which
  // becomes [0, 1).
  if (last <= first) last = first + 1;
}

void ResizeImage(const image::TImagePointer<unsigned char>& source, std::int32_t width,
                 std::int32_t height, PICTURE& resized) {
  const std::int32_t channels = source.PixelDimension();
  const std::int32_t sourceWidth = source.Width();
  resized.Reset(width, height, channels, 0);
  // The pointer advances one sample at a time, so the loops must stay in row, column, channel
  // order to match the picture's layout.
  unsigned char* out = resized.mData;
  for (std::int32_t ty = 0; ty < height; ++ty) {
    std::int32_t y0, y1;
    SourceSpan(ty, source.Height(), height, y0, y1);
    for (std::int32_t tx = 0; tx < width; ++tx) {
      std::int32_t x0, x1;
      SourceSpan(tx, sourceWidth, width, x0, x1);
      // Both spans hold at least one pixel, so the count is never zero.
      const std::uint64_t count = std::uint64_t(x1 - x0) * (y1 - y0);
      for (std::int32_t c = 0; c < channels; ++c) {
        std::uint64_t sum = 0;
        for (std::int32_t y = y0; y < y1; ++y)
          for (std::int32_t x = x0; x < x1; ++x)
            sum += source.Data()[(std::int64_t(y) * sourceWidth + x) * channels + c];
        *out++ = detail::RoundedMean(sum, count);
      }
    }
  }
}

void ResizeSegmentation(const segmentation::SEGMENTATION& source, std::int32_t width,
                        std::int32_t height, segmentation::SEGMENTATION& resized) {
  const bool sized = resized.Init(width, height);
  Q_ASSERT(sized);
  for (std::int32_t ty = 0; ty < height; ++ty) {
    std::int32_t y0, y1;
    SourceSpan(ty, source.Height(), height, y0, y1);
    for (std::int32_t tx = 0; tx < width; ++tx) {
      std::int32_t x0, x1;
      SourceSpan(tx, source.Width(), width, x0, x1);
      // Indexes are labels and cannot be averaged, so one source pixel decides. Shrinking 5
      // columns to 2 reads only columns 0 and 2, and a region lying wholly between the sampled
      // pixels disappears.
      resized(tx, ty) = source(x0, y0);
    }
  }
}

void TileSize(std::int32_t width, std::int32_t height, std::int32_t& tileWidth,
              std::int32_t& tileHeight) {
  const std::int64_t longer = std::max(width, height);
  if (longer < kMinTileSide) {
    // Rounds the factor up: a longer side of 50 gives (120 + 49) / 50 = 3, so 50 by 30 becomes 150
    // by 90. The enlarged side stays below kMinTileSide + longer, hence below kMaxTileSide. The
    // longer side must be positive, as it is the divisor.
    const std::int64_t factor = (kMinTileSide + longer - 1) / longer;
    tileWidth = static_cast<std::int32_t>(width * factor);
    tileHeight = static_cast<std::int32_t>(height * factor);
  } else if (longer > kMaxTileSide) {
    auto shrunk = [&](std::int64_t side) {
      // Rounds to nearest: for 1000 by 333 the sides become 240 and 80 (79.92 before rounding).
      // For 1000 by 1 the short side rounds to 0 and is raised to 1.
      return static_cast<std::int32_t>(std::max<std::int64_t>(1, (side * kMaxTileSide * 2 + longer) / (2 * longer)));
    };
    tileWidth = shrunk(width);
    tileHeight = shrunk(height);
  } else {
    tileWidth = width;
    tileHeight = height;
  }
}

}  // namespace view
