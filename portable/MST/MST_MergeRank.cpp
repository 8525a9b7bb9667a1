/*
 * Ranks edges by weight, lowered where a small face lies on either side, and finds how far in rank
 * a step reaches.
 */
#include "MST/MST_MergeRank.h"

#include <algorithm>
#include <cmath>

#include "MST/MST_BaseGrid.h"
#include "common/Assert.h"

template <class LEVEL>
double MergeRank(const LEVEL& map, INDEX e, double smallFirst) {
  const double weight = map.GetEdgeData(e);
  // Without an allowance the faces are not looked up at all.
  if (smallFirst == 0.0) return weight;
  INDEX a, b;
  FacesOfEdge(map, e, a, b);
  const INDEX smaller = std::min(map.GetFaceData(a).mSize, map.GetFaceData(b).mSize);
  // With weight 12, allowance 100 and faces of 4 and 50 pixels the rank is 12 - 100 / 4 = -13, so
  // ranks can be negative.
  return weight - smallFirst / static_cast<double>(smaller);
}

template <class LEVEL>
double StepScale(const LEVEL& map, const std::vector<bool>& marks, double cut, double smallFirst) {
  if (!std::isnan(cut)) return cut;
  bool any = false;
  double scale = 0.0;
  const INDEX edgeCount = static_cast<INDEX>(marks.size());
  for (INDEX e = 0; e < edgeCount; ++e) {
    if (!marks[e]) continue;
    const double rank = MergeRank(map, e, smallFirst);
    // The first marked edge sets the scale whatever its rank; comparing with the initial 0 would
    // lose a largest rank that is negative.
    if (!any || rank > scale) scale = rank;
    any = true;
  }
  Q_ASSERT_MSG(any, "a step that contracts has a mark");
  return scale;
}

// The forms for the two kinds of level a build selects on.
#define QUARROW_RANK_FOR(LEVEL)                                  \
  template double MergeRank(const LEVEL&, INDEX, double); \
  template double StepScale(const LEVEL&, const std::vector<bool>&, double, double);
QUARROW_RANK_FOR(MAP)
QUARROW_RANK_FOR(CBaseGrid)
#undef QUARROW_RANK_FOR
