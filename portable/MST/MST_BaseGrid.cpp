/*
 * Computes a grid's edge weights at construction and supplies the rule that merges the data of
 * contracted faces. That rule also needs the running kernel's dart selection, which its parameters
 * do not carry, so a thread-local pointer does. CGridKernelInProgress must therefore be alive, or
 * SetMergeContext called on the merging thread, before SetSurvivingFaceData runs.
 */
#include "MST/MST_BaseGrid.h"

#include "MST/MST_BaseLevel.h"
#include "common/Assert.h"

namespace {

/// The selection of the grid kernel whose application is in progress on
/// this thread, null at all other times.
thread_local const std::vector<bool>* pCurrentGridSelection = nullptr;

}  // namespace

bool CBaseGrid::Accepts(long width, long height, long pixelDimension) {
  return (pixelDimension == 1 || pixelDimension == 3) && width >= 2 && height >= 2 &&
         BaseLevelFitsIndexes(width, height);
}

// The grid counts points, rows first: 2 by 2 pixels give 3 by 3 points.
CBaseGrid::CBaseGrid(long width, long height, long pixelDimension, const unsigned char* pixels, TIE_ORDER ties)
    : mWidth(width), mHeight(height), mPixelDimension(pixelDimension), mPixels(pixels), mGrid(height + 1, width + 1) {
  Q_ASSERT(Accepts(width, height, pixelDimension));
  BaseLevelEdgeWeights(mGrid, pixelDimension, pixels, mWeights, ties);
}

// As the map's controller: the lightest, the first on equal weights.
long CBaseGridController::SelectSurvivingEdge(const INDEX_LIST& edgeIdxList, const CBaseGrid& grid) {
  return t2map_detail::LightestEdgePosition(edgeIdxList, grid);
}

void CBaseGridController::SetSurvivingFaceData(FACETYPE& data, const INDEX_LIST& contractedFacesIdxs,
                                               const CBaseGrid& grid) {
  Q_ASSERT(contractedFacesIdxs.size()>0);
  Q_ASSERT(pCurrentGridSelection != nullptr);
  MergeRegions(data, contractedFacesIdxs, grid, *pCurrentGridSelection);
}

const void* CBaseGridController::MergeContext() { return pCurrentGridSelection; }

// Returns the old pointer so the caller can restore it; the cast is unchecked, so pass only values
// from MergeContext.
const void* CBaseGridController::SetMergeContext(const void* context) {
  const std::vector<bool>* previous = pCurrentGridSelection;
  pCurrentGridSelection = static_cast<const std::vector<bool>*>(context);
  return previous;
}

// Keeps just the selection's address, so the kernel must outlive the guard.
CGridKernelInProgress::CGridKernelInProgress(const CGridKernel& kernel) {
  Q_ASSERT_MSG(pCurrentGridSelection == nullptr, "one kernel in progress at a time");
  pCurrentGridSelection = &kernel.mDartSelected;
}

// Null suffices because guards never nest on a thread.
CGridKernelInProgress::~CGridKernelInProgress() { pCurrentGridSelection = nullptr; }
