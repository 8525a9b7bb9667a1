#include "MST/MST_BaseLevel.h"

#include <cmath>

#include "common/Assert.h"
#include "common/Mix32.h"
#include "common/Parallel.h"

std::int32_t colorMode = 0;

bool BaseLevelFitsIndexes(long width, long height) {
  if (width < 0 || height < 0) return false;
  const long long m = static_cast<long long>(height) + 1, n = static_cast<long long>(width) + 1;
  if (m > 2147483647LL || n > 2147483647LL) return false;
  return 4 * m * n - 2 * m - 2 * n - 8 <= 2147483647LL;
}

namespace {

/// The colour distance of two packed colours in hundredths, truncated:
/// floor(100 sqrt(s)) for the squared distance s, which is the integer
/// square root of 10000 s. Found from the square root in double and set
/// right by integer steps, it is exact without the extended-precision
/// square root and its truncation.
std::int32_t DistanceInHundredths(INDEX a, INDEX b) {
  std::int32_t squared = 0;
  for (int c = 0; c < 3; ++c) {
    const std::int32_t diff = ((a >> (8 * c)) & 0xff) - ((b >> (8 * c)) & 0xff);
    squared += diff * diff;
  }
  const std::int64_t n = 10000 * static_cast<std::int64_t>(squared);
  std::int64_t root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return static_cast<std::int32_t>(root);
}

}  // namespace

double EdgeWeight(INDEX a, INDEX b, INDEX edge, INDEX edgeCount) {
  // Distance in hundredths, truncated; then the index-dependent addend that
  // makes equal distances distinct. Extended precision, one rounding at the end.
  const std::int32_t t = DistanceInHundredths(a, b);
  long double x = 100.0L * edge;
  x = x / edgeCount;
  x = x + t;
  x = x / 100.0L;
  return static_cast<double>(x);
}

std::uint32_t ScatteredTieKey(std::uint32_t edge) { return quarrow::Mix32(edge); }

double ScatteredEdgeWeight(INDEX a, INDEX b, INDEX edge) {
  // The key in units of 2^-32 below one hundredth, added in extended
  // precision (64 bits of mantissa hold the distance and the whole key),
  // one rounding at the end.
  long double x = static_cast<long double>(ScatteredTieKey(static_cast<std::uint32_t>(edge))) / 4294967296.0L;
  x = x + DistanceInHundredths(a, b);
  x = x / 100.0L;
  return static_cast<double>(x);
}

namespace {

/// Point rows per part of the weight loops.
const std::int64_t kRowGrain = 8;

}  // namespace

// The horizontal edges row by row of points, then the vertical ones column
// by column; the rows of points are split over the threads.
void BaseLevelEdgeWeights(const T2GridNumbering& numbering, long pixelDimension, const unsigned char* pixels,
                          std::vector<double>& weights, TIE_ORDER ties) {
  const INDEX width = numbering.CellColumns(), height = numbering.CellRows();
  const INDEX edgeCount = numbering.EdgeCount();
  weights.resize(edgeCount);
  double* const out = weights.data();
  auto colour = [=](INDEX i, INDEX j) {
    const unsigned char* p = pixels + (static_cast<long>(i) * width + j) * pixelDimension;
    return pixelDimension == 3 ? INDEX(p[0] | (p[1] << 8) | (p[2] << 16)) : INDEX(p[0] | (p[0] << 8) | (p[0] << 16));
  };
  auto weight = [=](INDEX a, INDEX b, INDEX e) {
    return ties == tie_order_index ? EdgeWeight(a, b, e, edgeCount) : ScatteredEdgeWeight(a, b, e);
  };
  quarrow::ParallelFor(height + 1, kRowGrain, [&](std::int64_t begin, std::int64_t end) {
    for (INDEX r = static_cast<INDEX>(begin); r < end; ++r) {
      // The even dart of a horizontal edge has the pixel below it on its
      // right, the odd one the pixel above.
      for (INDEX c = 0; c < width; ++c) {
        const INDEX e = numbering.HorizontalEdge(r, c);
        out[e] = r == 0 || r == height ? kInfiniteWeight : weight(colour(r, c), colour(r - 1, c), e);
      }
      if (r == height) continue;
      // The even dart of a vertical edge has the pixel to its left on its
      // right, the odd one the pixel to its right.
      for (INDEX c = 0; c <= width; ++c) {
        const INDEX e = numbering.VerticalEdge(c, r);
        if (e < 0) continue;
        out[e] = c == 0 || c == width ? kInfiniteWeight : weight(colour(r, c - 1), colour(r, c), e);
      }
    }
  });
}

bool InitPyramidFromImage(PYRAMID& pyr, long width, long height, long pixelDimension,
                          const unsigned char* pixels, long& gridHeight, long& gridWidth, TIE_ORDER ties) {
  Q_ASSERT(pyr.LevelCount() == 1);
  if (pixelDimension != 3 && pixelDimension != 1) return false;
  colorMode = pixelDimension == 3 ? 1 : 2;
  if (width < 2 || height < 2) return false;
  if (!BaseLevelFitsIndexes(width, height)) return false;

  MAP& map = pyr.GetTopMap();
  gridHeight = height + 1;
  gridWidth = width + 1;
  map.CreateGrid(gridHeight, gridWidth, false);
  Q_ASSERT(map.FaceCount() == height*width+1);

  const unsigned char* p = pixels;
  for (long i = 0; i < height; ++i) {
    for (long j = 0; j < width; ++j) {
      const INDEX f = (i == 0 && j == 0) ? 0 : static_cast<INDEX>(i * width + j + 1);
      FACETYPE& face = map.GetFaceData(f);
      if (pixelDimension == 3) {
        face.mColor = p[0] | (p[1] << 8) | (p[2] << 16);
      } else {
        face.mColor = p[0] | (p[0] << 8) | (p[0] << 16);
      }
      face.mSize = 1;
      face.mInternalContrast = 0.0;
      p += pixelDimension;
    }
  }

  std::vector<double> weights;
  BaseLevelEdgeWeights(T2GridNumbering(gridHeight, gridWidth), pixelDimension, pixels, weights, ties);
  const INDEX edgeCount = map.EdgeCount();
  for (INDEX e = 0; e < edgeCount; ++e) map.GetEdgeData(e) = weights[e];
  return true;
}
