#include "MST/MST_BaseLevel.h"

#include <cmath>

#include "common/Assert.h"
#include "common/Mix32.h"

std::int32_t colorMode = 0;

bool BaseLevelFitsIndexes(long width, long height) {
  if (width < 0 || height < 0) return false;
  const long long m = static_cast<long long>(height) + 1, n = static_cast<long long>(width) + 1;
  if (m > 2147483647LL || n > 2147483647LL) return false;
  return 4 * m * n - 2 * m - 2 * n - 8 <= 2147483647LL;
}

namespace {

/// The colour distance of two packed colours in hundredths, truncated.
std::int32_t DistanceInHundredths(INDEX a, INDEX b) {
  std::int32_t squared = 0;
  for (int c = 0; c < 3; ++c) {
    const std::int32_t diff = ((a >> (8 * c)) & 0xff) - ((b >> (8 * c)) & 0xff);
    squared += diff * diff;
  }
  return static_cast<std::int32_t>(std::sqrt(static_cast<long double>(squared)) * 100.0L);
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

  const INDEX edgeCount = map.EdgeCount();
  const INDEX background = map.GetBackgroundFace();
  for (INDEX e = 0; e < edgeCount; ++e) {
    const INDEX d = map.GetDartForEdge(e);
    const INDEX a = map.GetFaceForDart(d);
    const INDEX b = map.GetFaceForDart(map.Alpha(d));
    if (a == background || b == background) {
      map.GetEdgeData(e) = kInfiniteWeight;
    } else if (ties == tie_order_index) {
      map.GetEdgeData(e) = EdgeWeight(map.GetFaceData(a).mColor, map.GetFaceData(b).mColor, e, edgeCount);
    } else {
      map.GetEdgeData(e) = ScatteredEdgeWeight(map.GetFaceData(a).mColor, map.GetFaceData(b).mColor, e);
    }
  }
  return true;
}
