/*
 * Starts from level 1's face of each pixel and replaces it by its parent once per level climbed.
 */
#include "hierarchy/PixelFaces.h"

#include <cstdint>

#include "common/Assert.h"
#include "common/Parallel.h"

namespace hierarchy {

namespace {
/// Pixels per part of the loops over the image.
const std::int64_t kPixelGrain = 1 << 13;
}  // namespace

void PixelFaces(const CHierarchy& hierarchy, INDEX level, std::vector<INDEX>& faces) {
  Q_ASSERT(level >= 1 && level <= hierarchy.TopLevel());
  faces = hierarchy.mPixelRegion;
  // For level 3 this raises with l = 1, then 2; for level 1 it does nothing.
  for (INDEX l = 1; l < level; ++l) RaisePixelFaces(hierarchy, l, faces);
}

void RaisePixelFaces(const CHierarchy& hierarchy, INDEX level, std::vector<INDEX>& faces) {
  Q_ASSERT(level >= 1 && level < hierarchy.TopLevel());
  const INDEX* parent = hierarchy.mLevels[level - 1].mParent.data();
  INDEX* out = faces.data();
  quarrow::ParallelFor(static_cast<std::int64_t>(faces.size()), kPixelGrain, [=](std::int64_t b, std::int64_t e) {
    // Each pixel reads and writes its own entry alone, so parts can run in place in any order.
    for (std::int64_t p = b; p < e; ++p) out[p] = parent[out[p]];
  });
}

}  // namespace hierarchy
