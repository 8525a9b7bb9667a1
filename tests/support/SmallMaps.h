#ifndef QUARROW_TESTS_SUPPORT_SMALLMAPS_H
#define QUARROW_TESTS_SUPPORT_SMALLMAPS_H

// Builders of tiny combinatorial maps for the kernel and compaction tests.
//
// A map is given by the darts around each vertex in Sigma order (counter-
// clockwise in the drawings, north up); edge k always consists of darts 2k
// and 2k+1, and the drawings label an edge "a/b" with a the dart at its upper
// end (at its left end when it runs level). Elements are numbered the way
// the grid construction does it: every kind in the order of the smallest
// dart of its cycles, so vertex i is the vertex with the i-th smallest dart.
// Phi(d) = Sigma(Alpha(d)) keeps the face of a dart on its right.

#include <vector>

#include "common/Index.h"

namespace testsupport {

typedef std::vector<std::vector<INDEX>> ROTATIONS;

/// Fills the empty `map` from the darts around each vertex; every edge weight
/// is 0 and face 0 is taken as the background.
template <class MAP>
void BuildMap(MAP& map, const ROTATIONS& vertices) {
  INDEX dartCount = 0;
  for (const auto& darts : vertices) dartCount += static_cast<INDEX>(darts.size());
  map.mSigma.assign(dartCount, -1);
  map.mAlpha.assign(dartCount, -1);
  for (const auto& darts : vertices) {
    for (std::size_t i = 0; i < darts.size(); ++i) map.mSigma[darts[i]] = darts[(i + 1) % darts.size()];
  }
  for (INDEX d = 0; d < dartCount; ++d) map.mAlpha[d] = d ^ 1;
  map.mDartEdges.assign(dartCount, -1);
  map.mDartVertices.assign(dartCount, -1);
  map.mDartFaces.assign(dartCount, -1);

  auto none = [](INDEX, INDEX) {};
  map.mEdgeData.assign(map.ForEachCycleAndDart(&MAP::Alpha, none, none), {});
  map.mEdgeDarts.assign(map.EdgeCount(), -1);
  map.ForEachCycleAndDart(
      &MAP::Alpha, [&](INDEX e, INDEX start) { map.mEdgeDarts[e] = start; },
      [&](INDEX d, INDEX e) { map.mDartEdges[d] = e; });
  map.mVertices.assign(map.ForEachCycleAndDart(&MAP::Sigma, none, none), {});
  map.ForEachCycleAndDart(
      &MAP::Sigma, [&](INDEX v, INDEX start) { map.mVertices[v].mDart = start; },
      [&](INDEX d, INDEX v) { map.mDartVertices[d] = v; });
  map.mFaces.assign(map.ForEachCycleAndDart(&MAP::Phi, none, none), {});
  map.ForEachCycleAndDart(
      &MAP::Phi, [&](INDEX f, INDEX start) { map.mFaces[f].mDart = start; },
      [&](INDEX d, INDEX f) { map.mDartFaces[d] = f; });
  map.mBackgroundFaceIndex = 0;
}

/// One edge between two vertices of one dart each: a tree of two darts.
///   A --0/1-- B
inline ROTATIONS SingleEdge() { return {{0}, {1}}; }

/// One vertex with one loop; two faces.
///   .-0/1-.
///   A     |
///   '-----'
inline ROTATIONS Loop() { return {{0, 1}}; }

/// A path of three edges, a tree. Vertices 0 A, 1 B, 2 C, 3 D; one face.
///   A --0/1-- B --2/3-- C --4/5-- D
inline ROTATIONS PathTree() { return {{0}, {1, 2}, {3, 4}, {5}}; }

/// Three leaves around X, a tree. Vertices 0 X, 1 L1, 2 L2, 3 L3; one face.
///   L1 --1/0-- X --2/3-- L2
///              |
///             4/5
///              |
///              L3
inline ROTATIONS StarTree() { return {{0, 2, 4}, {1}, {3}, {5}}; }

/// A triangle with a pendant edge at its vertex C, which has three darts.
/// Vertices 0 A, 1 B, 2 C, 3 D; face 0 outside (with both darts of C-D),
/// face 1 the triangle {1, 5, 3}.
///          A
///        /   \   (face 1 inside)
///      0/1   5/4
///      /       \   (face 0 outside)
///     B --2/3-- C --6/7-- D
inline ROTATIONS TriangleWithPendant() { return {{0, 5}, {1, 2}, {3, 6, 4}, {7}}; }

/// The triangle with a dangling path of three edges from C. Vertices 0 A,
/// 1 B, 2 C, 3 D, 4 E, 5 F; face 0 outside, face 1 the triangle.
///          A
///        /   \   (face 1 inside)
///      0/1   5/4
///      /       \   (face 0 outside)
///     B --2/3-- C --6/7-- D --8/9-- E --10/11-- F
inline ROTATIONS TriangleWithPath() { return {{0, 5}, {1, 2}, {3, 6, 4}, {7, 8}, {9, 10}, {11}}; }

/// Two vertices with three darts, P and Q, joined by two edges and by a
/// chain through x and y, which have two darts each. Vertices 0 P, 1 Q, 2 x,
/// 3 y; faces 0 between the two straight edges, 1 outside, 2 above the chain.
///     .-------0/1-------.
///     P-------2/3-------Q
///      \               /
///      4/5           9/8
///        \           /
///         x --6/7-- y
inline ROTATIONS ThetaWithChain() { return {{0, 4, 2}, {1, 3, 9}, {5, 6}, {7, 8}}; }

/// A ring of four vertices with two darts each. Vertices 0 a, 1 b, 2 c, 3 d;
/// face 0 inside {0, 2, 4, 6}, face 1 outside.
///     a --0/1-- b
///     |         |
///    7/6       2/3
///     |         |
///     d --5/4-- c
inline ROTATIONS RingOfFour() { return {{0, 7}, {1, 2}, {3, 4}, {5, 6}}; }

/// Two digons joined by one edge: u and t have two darts, both leading to
/// one neighbour with three darts (w, z). Vertices 0 u, 1 w, 2 z, 3 t;
/// faces 0 the left digon {0, 3}, 1 outside, 2 the right digon {6, 9}.
///      .-0/1-.         .-6/7-.
///     u       w --4/5-- z       t
///      '-2/3-'         '-8/9-'
inline ROTATIONS Dumbbell() { return {{0, 2}, {1, 3, 4}, {5, 8, 6}, {7, 9}}; }

/// A prism (outer triangle P A B, inner triangle Q C D, spokes A-C, B-D, P-Q)
/// whose spoke P-Q runs through x and y, the only vertices with two darts.
/// Vertices 0 P, 1 A, 2 B, 3 x, 4 Q, 5 C, 6 D, 7 y; five faces, 0 outside.
/// Edge k joins the two vertices listed here, dart 2k at the first one:
/// 0 P-A, 1 B-P, 2 x-P, 3 Q-C, 4 D-Q, 5 A-B, 6 A-C, 7 B-D, 8 C-D, 9 Q-y,
/// 10 x-y. So the smallest dart of x (4) points to P, that of y (19) to Q.
///    .-----0----- P -----1-----.
///    |            |            |
///    |            2            |
///    |            x            |
///    |           10            |
///    |            y            |
///    |            9            |
///    |            Q            |
///    |      .--3--'--4--.      |
///    |      C ----8---- D      |
///    |      6           7      |
///    '----- A ----5---- B -----'
inline ROTATIONS SubdividedPrism() {
  return {{0, 5, 3}, {1, 10, 12}, {2, 14, 11}, {4, 20}, {6, 9, 18}, {7, 13, 16}, {8, 17, 15}, {19, 21}};
}

}  // namespace testsupport

#endif
