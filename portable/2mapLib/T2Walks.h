#ifndef QUARROW_2MAPLIB_T2WALKS_H
#define QUARROW_2MAPLIB_T2WALKS_H

#include "common/Index.h"

/// The walks that the steps of a build make over a level, written once for
/// any level that answers a map's questions (T2Map, or a map whose
/// numbering is computed): round a face, across an edge, along the darts of
/// a range of edges. A level that knows its elements better than by walking
/// its permutations, such as the pixel grid, overloads them with the same
/// results in the same order.

/// Calls side(d, edge, faceAcross) for every dart d of face f, in Phi order
/// from the face's starting dart, with d's edge and the face of Alpha(d),
/// until side returns false. Returns whether the walk went round the face.
template <class LEVEL, class SIDE>
bool ForEachSideOfFace(const LEVEL& level, INDEX f, const SIDE& side) {
  const INDEX start = level.GetDartForFace(f);
  INDEX d = start;
  do {
    if (!side(d, level.GetEdgeForDart(d), level.GetFaceForDart(level.Alpha(d)))) return false;
    d = level.Phi(d);
  } while (d != start);
  return true;
}

/// The faces of the two darts of edge e: that of its starting dart, and that
/// of the other dart.
template <class LEVEL>
void FacesOfEdge(const LEVEL& level, INDEX e, INDEX& face, INDEX& faceAcross) {
  const INDEX d = level.GetDartForEdge(e);
  face = level.GetFaceForDart(d);
  faceAcross = level.GetFaceForDart(level.Alpha(d));
}

/// Whether the two darts of edge e lie in different faces.
template <class LEVEL>
bool SeparatesTwoFaces(const LEVEL& level, INDEX e) {
  INDEX face, faceAcross;
  FacesOfEdge(level, e, face, faceAcross);
  return face != faceAcross;
}

/// Calls dart(d, vertex, face, sigma) for both darts d of every edge e in
/// [begin, end) with keep(e), in dart order, with d's vertex, face and
/// Sigma(d). For a level whose Alpha pairs the darts 2k and 2k + 1.
template <class LEVEL, class KEEP, class DART>
void ForEachDartOfEdges(const LEVEL& level, INDEX begin, INDEX end, const KEEP& keep, const DART& dart) {
  for (INDEX e = begin; e < end; ++e) {
    if (!keep(e)) continue;
    for (INDEX d = 2 * e; d < 2 * e + 2; ++d) {
      dart(d, level.GetVertexForDart(d), level.GetFaceForDart(d), level.Sigma(d));
    }
  }
}

#endif
