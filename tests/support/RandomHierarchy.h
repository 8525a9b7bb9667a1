#ifndef QUARROW_TESTS_SUPPORT_RANDOMHIERARCHY_H
#define QUARROW_TESTS_SUPPORT_RANDOMHIERARCHY_H

// Random hierarchies that keep the invariants of hierarchy/Hierarchy.h, from
// a fixed seed: small images, each level a random grouping of the regions
// of the level below, the background anywhere among the faces. A face of
// one part keeps that part's colour and altitude; a merged face gets a
// colour of its own and an altitude at least its parts'.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "hierarchy/Hierarchy.h"

namespace testsupport {

/// A grouping of `count` parts into faces: the face of every part, the face
/// count and a background that no part takes. Every face but the
/// background holds a part; `groups` (at least 1, at most count) regions.
inline void RandomGrouping(std::mt19937& random, INDEX count, INDEX groups, std::vector<INDEX>& faceOf,
                           INDEX& faceCount, INDEX& background) {
  faceCount = groups + 1;
  background = std::uniform_int_distribution<INDEX>(0, groups)(random);
  // Each group gets one part at least, the rest at random.
  std::vector<INDEX> group(static_cast<std::size_t>(count));
  for (INDEX p = 0; p < count; ++p)
    group[p] = p < groups ? p : std::uniform_int_distribution<INDEX>(0, groups - 1)(random);
  std::shuffle(group.begin(), group.end(), random);
  faceOf.resize(static_cast<std::size_t>(count));
  for (INDEX p = 0; p < count; ++p) faceOf[p] = group[p] < background ? group[p] : group[p] + 1;
}

inline INDEX RandomColour(std::mt19937& random, INDEX channels) {
  std::uniform_int_distribution<INDEX> channel(0, 255);
  if (channels == 1) return channel(random) * 0x010101;
  return channel(random) | channel(random) << 8 | channel(random) << 16;
}

/// A hierarchy of a width by height image with up to `maxLevels` levels.
inline hierarchy::CHierarchy RandomHierarchy(std::mt19937& random, INDEX width, INDEX height, INDEX channels,
                                             INDEX maxLevels) {
  hierarchy::CHierarchy h;
  h.mWidth = width;
  h.mHeight = height;
  h.mChannels = channels;
  h.mScales = true;
  const INDEX pixels = width * height;
  double scale = std::uniform_real_distribution<double>(-100.0, 10.0)(random);
  INDEX regions = pixels;
  std::uniform_real_distribution<double> weight(0.0, 50.0);
  for (INDEX l = 0; l < maxLevels; ++l) {
    const INDEX groups = std::uniform_int_distribution<INDEX>(1, regions)(random);
    hierarchy::CLevel level;
    if (l == 0) {
      RandomGrouping(random, pixels, groups, h.mPixelRegion, level.mFaceCount, level.mBackground);
    } else {
      // The regions of the level below are grouped; its background goes
      // into the new background.
      hierarchy::CLevel& below = h.mLevels.back();
      std::vector<INDEX> faceOf;
      RandomGrouping(random, regions, groups, faceOf, level.mFaceCount, level.mBackground);
      below.mParent.assign(static_cast<std::size_t>(below.mFaceCount), level.mBackground);
      INDEX r = 0;
      for (INDEX f = 0; f < below.mFaceCount; ++f)
        if (f != below.mBackground) below.mParent[f] = faceOf[r++];
    }
    const std::vector<INDEX>& up = l == 0 ? h.mPixelRegion : h.mLevels.back().mParent;
    const hierarchy::CLevel* below = l == 0 ? nullptr : &h.mLevels.back();
    level.mSize.assign(static_cast<std::size_t>(level.mFaceCount), 0);
    std::vector<INDEX> parts(static_cast<std::size_t>(level.mFaceCount), 0), onlyPart(parts.size(), 0);
    std::vector<double> highest(parts.size(), 0.0);
    for (std::size_t e = 0; e < up.size(); ++e) {
      if (below && static_cast<INDEX>(e) == below->mBackground) continue;
      ++parts[up[e]];
      onlyPart[up[e]] = static_cast<INDEX>(e);
      level.mSize[up[e]] += below ? below->mSize[e] : 1;
      if (below) highest[up[e]] = std::max(highest[up[e]], below->mAltitude[e]);
    }
    level.mColour.assign(parts.size(), 0);
    level.mAltitude.assign(parts.size(), 0.0);
    for (INDEX f = 0; f < level.mFaceCount; ++f) {
      if (f == level.mBackground) continue;
      if (below && parts[f] == 1) {
        level.mColour[f] = below->mColour[onlyPart[f]];
        level.mAltitude[f] = below->mAltitude[onlyPart[f]];
      } else {
        level.mColour[f] = RandomColour(random, channels);
        level.mAltitude[f] = highest[f] + weight(random);
      }
    }
    // Scales never fall; a step's levels share one.
    if (random() % 2) scale += weight(random);
    level.mScale = scale;
    h.mLevels.push_back(std::move(level));
    regions = groups;
  }
  return h;
}

}  // namespace testsupport

#endif
