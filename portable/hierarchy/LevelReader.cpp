#include "hierarchy/LevelReader.h"

#include <cstdint>

#include "common/Assert.h"
#include "common/Parallel.h"

namespace hierarchy {

namespace {
/// Pixels per part of the loops over the image.
const std::int64_t kPixelGrain = 1 << 13;
}  // namespace

bool CLevelReader::Begin(const unsigned char* bytes, std::size_t size, std::string& reason) {
  mUp.clear();
  mFaces.clear();
  return mDecoder.Begin(bytes, size, reason);
}

// Level 1's faces of the elements below are the pixels' faces; every
// further level's are looked up for each pixel's face below.
bool CLevelReader::Next(std::string& reason) {
  Q_ASSERT(Level() < LevelCount());
  const INDEX next = Level() + 1;
  const CLevel* below = next == 1 ? nullptr : &mLevels[(next - 1) % 2];
  if (!mDecoder.Next(mUp, below, mLevels[next % 2], reason)) return false;
  if (next == 1) {
    mFaces = mUp;
    return true;
  }
  const INDEX* up = mUp.data();
  INDEX* faces = mFaces.data();
  quarrow::ParallelFor(static_cast<std::int64_t>(mFaces.size()), kPixelGrain, [=](std::int64_t b, std::int64_t e) {
    for (std::int64_t p = b; p < e; ++p) faces[p] = up[faces[p]];
  });
  return true;
}

}  // namespace hierarchy
