#ifndef QUARROW_TESTS_SUPPORT_MAPCHECKER_H
#define QUARROW_TESTS_SUPPORT_MAPCHECKER_H

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "2mapLib/T2Map.h"

namespace testsupport {

/// Checks the invariants of a built combinatorial map: Alpha an involution
/// without fixed points, Sigma a permutation, every dart's edge, vertex and
/// face index naming the cycle it lies in, each kind numbered 0 .. count-1
/// with one index per cycle, every starting dart inside its cycle, a valid
/// background face and, for a connected map, Euler's formula V - E + F = 2.
template <class MAP>
::testing::AssertionResult MapIsValid(const MAP& map, bool connected = true) {
  const INDEX n = map.DartCount();
  std::ostringstream why;
  const std::size_t darts = static_cast<std::size_t>(n);
  if (map.mSigma.size() != darts || map.mDartVertices.size() != darts || map.mDartFaces.size() != darts) {
    return ::testing::AssertionFailure() << "per-dart array sizes differ from the dart count " << n;
  }
  // A paired map computes Alpha, each dart's edge and each edge's dart.
  const std::size_t stored = map.AlphaPairsDarts() ? 0 : darts;
  if (map.mAlpha.size() != stored || map.mDartEdges.size() != stored ||
      map.mEdgeDarts.size() != (map.AlphaPairsDarts() ? 0 : static_cast<std::size_t>(map.EdgeCount()))) {
    return ::testing::AssertionFailure() << "Alpha and the darts' edges are " << (stored ? "missing" : "stored")
                                         << " for a map " << (stored ? "without" : "with") << " paired darts";
  }
  std::vector<int> sigmaHits(n, 0);
  for (INDEX d = 0; d < n; ++d) {
    const INDEX a = map.Alpha(d);
    if (a < 0 || a >= n || a == d || map.Alpha(a) != d) {
      return ::testing::AssertionFailure() << "Alpha is not a fixed-point-free involution at dart " << d;
    }
    const INDEX s = map.Sigma(d);
    if (s < 0 || s >= n) return ::testing::AssertionFailure() << "Sigma(" << d << ") out of range";
    ++sigmaHits[s];
  }
  for (INDEX d = 0; d < n; ++d) {
    if (sigmaHits[d] != 1) return ::testing::AssertionFailure() << "Sigma is not a permutation at dart " << d;
  }

  // One kind at a time: walk the cycles and compare with the stored indexes.
  struct Kind {
    const char* name;
    INDEX count;
    INDEX (MAP::*next)(INDEX) const;
    INDEX (MAP::*indexOf)(INDEX) const;
    INDEX (MAP::*dartOf)(INDEX) const;
  };
  const Kind kinds[3] = {
      {"edge", map.EdgeCount(), &MAP::Alpha, &MAP::GetEdgeForDart, &MAP::GetDartForEdge},
      {"vertex", map.VertexCount(), &MAP::Sigma, &MAP::GetVertexForDart, &MAP::GetDartForVertex},
      {"face", map.FaceCount(), &MAP::Phi, &MAP::GetFaceForDart, &MAP::GetDartForFace},
  };
  for (const Kind& kind : kinds) {
    std::vector<bool> visited(n, false);
    std::vector<bool> indexUsed(kind.count, false);
    INDEX cycles = 0;
    for (INDEX d = 0; d < n; ++d) {
      if (visited[d]) continue;
      ++cycles;
      const INDEX idx = (map.*kind.indexOf)(d);
      if (idx < 0 || idx >= kind.count) {
        return ::testing::AssertionFailure() << kind.name << " index " << idx << " of dart " << d << " out of range";
      }
      if (indexUsed[idx]) {
        return ::testing::AssertionFailure() << kind.name << " " << idx << " names two cycles";
      }
      indexUsed[idx] = true;
      INDEX x = d;
      do {
        visited[x] = true;
        if ((map.*kind.indexOf)(x) != idx) {
          return ::testing::AssertionFailure() << "dart " << x << " has " << kind.name << " "
                                               << (map.*kind.indexOf)(x) << ", its cycle is " << idx;
        }
        x = (map.*kind.next)(x);
      } while (x != d);
    }
    if (cycles != kind.count) {
      return ::testing::AssertionFailure() << kind.count << " " << kind.name << "s stored, " << cycles << " cycles";
    }
    for (INDEX e = 0; e < kind.count; ++e) {
      const INDEX start = (map.*kind.dartOf)(e);
      if (start < 0 || start >= n || (map.*kind.indexOf)(start) != e) {
        return ::testing::AssertionFailure() << "starting dart " << start << " is not in " << kind.name << " " << e;
      }
    }
  }
  if (map.GetBackgroundFace() < 0 || map.GetBackgroundFace() >= map.FaceCount()) {
    return ::testing::AssertionFailure() << "background face " << map.GetBackgroundFace() << " out of range";
  }
  if (connected && map.VertexCount() - map.EdgeCount() + map.FaceCount() != 2) {
    return ::testing::AssertionFailure() << "Euler characteristic " << map.VertexCount() - map.EdgeCount() + map.FaceCount()
                                         << " (V " << map.VertexCount() << ", E " << map.EdgeCount() << ", F "
                                         << map.FaceCount() << ")";
  }
  return ::testing::AssertionSuccess();
}

/// Number of darts on the boundary of face f.
template <class MAP>
INDEX FaceDegree(const MAP& map, INDEX f) {
  INDEX count = 0;
  const INDEX start = map.GetDartForFace(f);
  INDEX x = start;
  do {
    ++count;
    x = map.Phi(x);
  } while (x != start);
  return count;
}

}  // namespace testsupport

#endif
