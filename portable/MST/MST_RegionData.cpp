/*
 * Merges the region data of a group of faces into the one that survives. The specialised
 * controller hook hands the selected darts of the kernel in progress to the general rule, which
 * also serves the base grid. That rule first sums sizes and colours over the group, then walks the
 * sides of its faces for the inner edges, and stores the result at the end.
 */
#include "MST/MST_RegionData.h"

#include <cstdint>
#include <vector>

#include "MST/MST_BaseGrid.h"
#include "common/Assert.h"
#include "common/SetBits.h"

thread_local const REMOVAL_KERNEL* pCurrentKernel = nullptr;

std::ostream& operator<<(std::ostream& out, const FACETYPE& face) {
  return out << "F(" << face.mColor << ", " << face.mSize << ", " << face.mInternalContrast << ")";
}

// Membership of the group: a scan of the list for the small groups that
// most merges make, else marks kept between calls and cleared again before
// returning, so that a call costs the size of its group rather than the
// face count.
template <class LEVEL>
void MergeRegions(FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const LEVEL& map,
                  const std::vector<bool>& selected) {
  Q_ASSERT(contractedFacesIdxs.size()>0);
  const std::size_t groupSize = contractedFacesIdxs.size();
  const bool scan = groupSize <= kScannedGroupSize;
  thread_local std::vector<char> inGroup;
  // The marks only ever grow and are all zero between calls, so a smaller map can reuse them as
  // they are.
  if (!scan && inGroup.size() < static_cast<std::size_t>(map.FaceCount())) inGroup.resize(map.FaceCount(), 0);
  auto isMember = [&](INDEX g) {
    if (!scan) return inGroup[g] != 0;
    for (INDEX f : contractedFacesIdxs) {
      if (f == g) return true;
    }
    return false;
  };

  std::int32_t totalSize = 0;
  double channelSum[3] = {0.0, 0.0, 0.0};
  double maxContrast = map.GetFaceData(contractedFacesIdxs.front()).mInternalContrast;
  for (INDEX f : contractedFacesIdxs) {
    const FACETYPE face = map.GetFaceData(f);
    totalSize += face.mSize;
    for (int c = 0; c < 3; ++c) {
      // The product is formed exactly: 255 times a large size exceeds 32 bits.
      const std::int64_t channel = (face.mColor >> (8 * c)) & 0xff;
      // Each channel is weighted by the face's pixels, so that a mean of means stays the mean over
      // pixels, apart from truncation.
      channelSum[c] += static_cast<double>(channel * face.mSize);
    }
    if (!scan) inGroup[f] = true;
    if (face.mInternalContrast > maxContrast) maxContrast = face.mInternalContrast;
  }

  INDEX foundEdges = 0;
  for (INDEX f : contractedFacesIdxs) {
    ForEachSideOfFace(map, f, [&](INDEX d, INDEX e, INDEX g) {
      if (isMember(g)) {
        const double w = map.GetEdgeData(e);
        if (w > maxContrast) maxContrast = w;
        // An inner edge is met from both of its faces; counting it only from the lower index takes
        // it once and leaves out edges with the same face on both sides. The kernel may have
        // selected either dart of the edge, so both are tested.
        if (g > f && (quarrow::IsSet(selected, d) || quarrow::IsSet(selected, map.Alpha(d)))) ++foundEdges;
      }
      return true;
    });
  }
  if (!scan) {
    // Only the group's own marks are cleared. One left behind would make a later group on this
    // thread take a foreign face for a member.
    for (INDEX f : contractedFacesIdxs) inGroup[f] = false;
  }
  const INDEX faceCount = static_cast<INDEX>(contractedFacesIdxs.size());
  // A tree over n faces has n - 1 edges; a different count means that the group is not joined by
  // the kernel as one tree.
  Q_ASSERT(foundEdges==faceCount-1);

  INDEX color = 0;
  for (int c = 0; c < 3; ++c) {
    // The cast truncates: greys 10 and 13 with sizes 3 and 1 give 43 / 4 = 10.75, stored as 10.
    const INDEX mean = static_cast<INDEX>(channelSum[c] / totalSize);
    color |= (mean & 0xff) << (8 * c);
  }
  data.mColor = color;
  data.mSize = totalSize;
  data.mInternalContrast = maxContrast;
}

template void MergeRegions<MAP>(FACETYPE&, const INDEX_LIST&, const MAP&, const std::vector<bool>&);
template void MergeRegions<CBaseGrid>(FACETYPE&, const INDEX_LIST&, const CBaseGrid&, const std::vector<bool>&);

template <>
void T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::SetSurvivingFaceData(
    FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const MAP& map) {
  Q_ASSERT(contractedFacesIdxs.size()>0);
  // The kernel must have been set on this thread, by the guard or through SetMergeContext.
  Q_ASSERT(pCurrentKernel != nullptr);
  MergeRegions(data, contractedFacesIdxs, map, pCurrentKernel->mDartSelected);
}
