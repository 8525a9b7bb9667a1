/*
 * Merges the region data of a group of faces into one record. A first pass sums sizes and weighted
 * colours and marks the members; a second walks each face's boundary and uses the marks to find
 * edges inside the group. That walk reads the kernel's selected darts, so pCurrentKernel must be
 * set on this thread beforehand.
 */
#include "MST/MST_RegionData.h"

#include <cstdint>
#include <vector>

#include "common/Assert.h"

thread_local const REMOVAL_KERNEL* pCurrentKernel = nullptr;

std::ostream& operator<<(std::ostream& out, const FACETYPE& face) {
  return out << "F(" << face.mColor << ", " << face.mSize << ", " << face.mInternalContrast << ")";
}

template <>
void T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::SetSurvivingFaceData(
    FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const MAP& map) {
  Q_ASSERT(contractedFacesIdxs.size()>0);
  Q_ASSERT(pCurrentKernel != nullptr);
  const std::vector<bool>& selected = pCurrentKernel->mDartSelected;

  // Membership marks, kept between calls and cleared again before returning,
  // so that a call costs the size of its group rather than the face count.
  thread_local std::vector<char> inGroup;
  if (inGroup.size() < static_cast<std::size_t>(map.FaceCount())) inGroup.resize(map.FaceCount(), 0);

  std::int32_t totalSize = 0;
  double channelSum[3] = {0.0, 0.0, 0.0};
  double maxContrast = map.GetFaceData(contractedFacesIdxs.front()).mInternalContrast;
  for (INDEX f : contractedFacesIdxs) {
    const FACETYPE& face = map.GetFaceData(f);
    totalSize += face.mSize;
    for (int c = 0; c < 3; ++c) {
      // The product is formed exactly: 255 times a large size exceeds 32 bits.
      const std::int64_t channel = (face.mColor >> (8 * c)) & 0xff;
      channelSum[c] += static_cast<double>(channel * face.mSize);
    }
    inGroup[f] = true;
    if (face.mInternalContrast > maxContrast) maxContrast = face.mInternalContrast;
  }

  INDEX foundEdges = 0;
  for (INDEX f : contractedFacesIdxs) {
    const INDEX start = map.GetDartForFace(f);
    INDEX d = start;
    do {
      const INDEX g = map.GetFaceForDart(map.Alpha(d));
      if (inGroup[g]) {
        // An edge with f on both sides counts too, and so does one the kernel did not select.
        const double w = map.GetEdgeData(map.GetEdgeForDart(d));
        if (w > maxContrast) maxContrast = w;
        // Both faces' walks meet a shared edge, so only the lower index counts it; either dart may
        // be the selected one.
        if (g > f && (selected[d] || selected[map.Alpha(d)])) ++foundEdges;
      }
      d = map.Phi(d);
    } while (d != start);
  }
  for (INDEX f : contractedFacesIdxs) inGroup[f] = false;
  const INDEX faceCount = static_cast<INDEX>(contractedFacesIdxs.size());
  // Three faces, for example, need exactly two selected edges.
  Q_ASSERT(foundEdges==faceCount-1);

  INDEX color = 0;
  for (int c = 0; c < 3; ++c) {
    // Values 10 and 21 with sizes 1 and 3 give 73 / 4 = 18.25, stored as 18.
    const INDEX mean = static_cast<INDEX>(channelSum[c] / totalSize);
    color |= (mean & 0xff) << (8 * c);
  }
  data.mColor = color;
  data.mSize = totalSize;
  data.mInternalContrast = maxContrast;
}
