#ifndef QUARROW_MST_MST_BASEGRID_H
#define QUARROW_MST_MST_BASEGRID_H

#include <vector>

#include "2mapLib/T2Walks.h"
#include "2mapLib/T2GridNumbering.h"
#include "MST/MST_BaseLevel.h"
#include "MST/MST_RegionData.h"
#include "common/Index.h"

class CBaseGrid;

/// The merge rules of the base grid's regions: the same as the map's
/// controller applies (MST_RegionData.h), read from the grid. The kernel
/// whose application is in progress is made known by CGridKernelInProgress.
struct CBaseGridController {
  static long SelectSurvivingEdge(const INDEX_LIST& edgeIdxList, const CBaseGrid& grid);
  static void SetSurvivingVertexData(CEmpty&, const INDEX_LIST&, const CBaseGrid&) {}
  static void SetSurvivingFaceData(FACETYPE& data, const INDEX_LIST& contractedFacesIdxs, const CBaseGrid& grid);
  static bool MergesOnThreads() { return true; }
  static const void* MergeContext();
  static const void* SetMergeContext(const void* context);
};

/// The base level of an image, read from its pixels instead of being built
/// as a map: the map that InitPyramidFromImage makes (MST_BaseLevel.h),
/// with the same numbering of darts, edges, vertices and faces (computed by
/// T2GridNumbering), the same region data (each pixel's colour, size 1,
/// internal contrast 0; the background all zero) and the same edge weights
/// (kept in one array). It answers the questions that the edge selection,
/// the kernel reductions and the building of the next level ask of a map,
/// so that level 1 is made from it directly.
///
/// The pixels are read, not copied: they must outlive the grid.
class CBaseGrid {
 public:
  typedef CBaseGridController KERNEL_CONTROLLER;
  typedef double EDGE_DATA;

  /// For an image that InitPyramidFromImage accepts (see Accepts), with the
  /// weights of the tie order.
  CBaseGrid(long width, long height, long pixelDimension, const unsigned char* pixels,
            TIE_ORDER ties = tie_order_index);
  CBaseGrid(const CBaseGrid&) = delete;
  CBaseGrid& operator=(const CBaseGrid&) = delete;

  /// Whether InitPyramidFromImage builds the base level of such an image:
  /// 1 or 3 bytes per pixel, at least 2 by 2 pixels, 32-bit dart indexes.
  static bool Accepts(long width, long height, long pixelDimension);

  // --- what a map answers
  INDEX DartCount() const { return mGrid.DartCount(); }
  INDEX EdgeCount() const { return mGrid.EdgeCount(); }
  INDEX VertexCount() const { return mGrid.VertexCount(); }
  INDEX FaceCount() const { return mGrid.FaceCount(); }
  INDEX GetBackgroundFace() const { return mGrid.GetBackgroundFace(); }
  INDEX Alpha(INDEX d) const { return d ^ 1; }
  INDEX Sigma(INDEX d) const { return mGrid.Sigma(d); }
  INDEX Phi(INDEX d) const { return mGrid.Phi(d); }
  INDEX GetEdgeForDart(INDEX d) const { return d >> 1; }
  INDEX GetVertexForDart(INDEX d) const { return mGrid.GetVertexForDart(d); }
  INDEX GetFaceForDart(INDEX d) const { return mGrid.GetFaceForDart(d); }
  INDEX GetDartForEdge(INDEX e) const { return 2 * e; }
  INDEX GetDartForVertex(INDEX v) const { return mGrid.GetDartForVertex(v); }
  INDEX GetDartForFace(INDEX f) const { return mGrid.GetDartForFace(f); }
  const double& GetEdgeData(INDEX e) const { return mWeights[e]; }
  FACETYPE GetFaceData(INDEX f) const;
  const CEmpty& GetVertexData(INDEX) const { return mNoData; }
  bool InReducedForm() const { return true; }
  bool AlphaPairsDarts() const { return true; }

  // --- the image
  long Width() const { return mWidth; }
  long Height() const { return mHeight; }
  const T2GridNumbering& Numbering() const { return mGrid; }
  /// The packed colour of pixel p (row-major), grey repeated in the three channels.
  INDEX PixelColour(INDEX p) const {
    const unsigned char* x = mPixels + static_cast<long>(p) * mPixelDimension;
    return mPixelDimension == 3 ? (x[0] | (x[1] << 8) | (x[2] << 16)) : (x[0] | (x[0] << 8) | (x[0] << 16));
  }
  /// The pixel of a face other than the background.
  static INDEX PixelOfFace(INDEX f) { return f == 0 ? 0 : f - 1; }

 private:
  long mWidth, mHeight, mPixelDimension;
  const unsigned char* mPixels;
  T2GridNumbering mGrid;
  std::vector<double> mWeights;
  CEmpty mNoData;
};

inline FACETYPE CBaseGrid::GetFaceData(INDEX f) const {
  if (f == 1) return FACETYPE{0, 0, 0.0};
  return FACETYPE{PixelColour(PixelOfFace(f)), 1, 0.0};
}

/// The walks of T2Walks.h on the grid, by its arithmetic.
template <class SIDE>
bool ForEachSideOfFace(const CBaseGrid& grid, INDEX f, const SIDE& side) {
  return grid.Numbering().ForEachSideOfFace(f, side);
}
inline void FacesOfEdge(const CBaseGrid& grid, INDEX e, INDEX& face, INDEX& faceAcross) {
  grid.Numbering().FacesOfEdge(e, face, faceAcross);
}
/// Every edge of the grid lies between a pixel and a pixel or the background.
inline bool SeparatesTwoFaces(const CBaseGrid&, INDEX) { return true; }
template <class KEEP, class DART>
void ForEachDartOfEdges(const CBaseGrid& grid, INDEX begin, INDEX end, const KEEP& keep, const DART& dart) {
  grid.Numbering().ForEachDartOfEdges(begin, end, keep, dart);
}

/// The darts selected for removal in the base grid: a kernel of the grid,
/// as T2RemovalKernel is one of a map.
struct CGridKernel {
  explicit CGridKernel(const CBaseGrid& grid) : mDartSelected(grid.DartCount(), false) {}
  void AddDart(long dartIdx) {
    Q_ASSERT(!mDartSelected[dartIdx ^ 1]);
    mDartSelected[dartIdx] = true;
  }
  std::vector<bool> mDartSelected;
};

/// Makes a grid kernel the one in progress for the grid's merge rule during
/// the guard's lifetime, as CKernelInProgress does for a map's kernel.
class CGridKernelInProgress {
 public:
  explicit CGridKernelInProgress(const CGridKernel& kernel);
  ~CGridKernelInProgress();
  CGridKernelInProgress(const CGridKernelInProgress&) = delete;
  CGridKernelInProgress& operator=(const CGridKernelInProgress&) = delete;
};

#endif
