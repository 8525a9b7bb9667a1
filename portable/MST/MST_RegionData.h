#ifndef QUARROW_MST_MST_REGIONDATA_H
#define QUARROW_MST_MST_REGIONDATA_H

#include <cstddef>
#include <ostream>
#include <vector>

#include "2mapLib/T2Kernel.h"
#include "2mapLib/T2Map.h"
#include "2mapLib/T2MapPyramid.h"
#include "common/Assert.h"
#include "common/Index.h"

/// Region data of a face: the packed mean colour (bits 0-7 red or grey, 8-15
/// green, 16-23 blue, 24-31 zero; a grey image repeats its value in the three
/// low bytes), the number of base pixels the region covers, and its internal
/// contrast, the largest edge weight found inside it.
struct FACETYPE {
  INDEX mColor;
  INDEX mSize;
  double mInternalContrast;
};

/// Writes "F(<colour>, <size>, <internal contrast>)", for diagnostics.
std::ostream& operator<<(std::ostream& out, const FACETYPE& face);

typedef CEmpty DARTTYPE;
typedef double EDGETYPE;
typedef CEmpty VERTEXTYPE;

/// The map of one pyramid level: empty dart and vertex data, edge weights,
/// region data per face.
typedef T2Map<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE> MAP;
typedef T2MapPyramid<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE> PYRAMID;
typedef T2RemovalKernel<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE> REMOVAL_KERNEL;

/// The weight of every edge that touches the background face; such an edge is
/// never removed.
const double kInfiniteWeight = 2147483647.0;

/// The removal kernel whose application is in progress on this thread, null
/// at all other times; the merge rule reads its selected darts. One per
/// thread, so that builds on different threads do not meet here.
extern thread_local const REMOVAL_KERNEL* pCurrentKernel;

/// Makes a kernel the one in progress (pCurrentKernel) for the guard's
/// lifetime; no other kernel may be in progress on the thread meanwhile.
class CKernelInProgress {
 public:
  explicit CKernelInProgress(const REMOVAL_KERNEL& kernel) {
    Q_ASSERT_MSG(pCurrentKernel == nullptr, "one kernel in progress at a time");
    pCurrentKernel = &kernel;
  }
  ~CKernelInProgress() { pCurrentKernel = nullptr; }
  CKernelInProgress(const CKernelInProgress&) = delete;
  CKernelInProgress& operator=(const CKernelInProgress&) = delete;
};

/// The region merge rule may run on the threads that help a compaction: each
/// group is merged on its own, and the helpers read the kernel in progress
/// on the thread that compacts.
template <>
inline bool T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::MergesOnThreads() {
  return true;
}
template <>
inline const void* T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::MergeContext() {
  return pCurrentKernel;
}
template <>
inline const void* T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::SetMergeContext(
    const void* context) {
  const REMOVAL_KERNEL* previous = pCurrentKernel;
  pCurrentKernel = static_cast<const REMOVAL_KERNEL*>(context);
  return previous;
}

/// The merge rule below over any level that answers a map's questions (a
/// MAP, or the base grid), with the kernel's selected darts given. Groups
/// of up to kScannedGroupSize faces are searched in their list; larger ones
/// are marked in per-thread marks of one byte per face.
template <class LEVEL>
void MergeRegions(FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const LEVEL& level,
                  const std::vector<bool>& selected);
const std::size_t kScannedGroupSize = 16;

/// Merge rule for region data. Called by the face compaction once for every
/// face into which others were merged, with the survivor first and the merged
/// faces in increasing index; `map` is the map being compacted, the one that
/// pCurrentKernel belongs to. The result has the size-weighted mean colour
/// (truncated per channel), the total size, and as internal contrast the
/// largest of the merged internal contrasts and of the weights of all edges
/// with a face of the group on both sides. The kernel edges inside the group
/// must join its faces as a tree.
template <>
void T2KernelController<DARTTYPE, EDGETYPE, VERTEXTYPE, FACETYPE>::SetSurvivingFaceData(
    FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const MAP& map);

#endif
