#include "MST/MST_MergeRank.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"

double MergeRank(const MAP& map, INDEX e, double smallFirst) {
  const double weight = map.GetEdgeData(e);
  if (smallFirst == 0.0) return weight;
  const INDEX d = map.GetDartForEdge(e);
  const INDEX smaller = std::min(map.GetFaceData(map.GetFaceForDart(d)).mSize,
                                 map.GetFaceData(map.GetFaceForDart(map.Alpha(d))).mSize);
  return weight - smallFirst / static_cast<double>(smaller);
}

double StepScale(const MAP& map, const std::vector<bool>& marks, double cut, double smallFirst) {
  if (!std::isnan(cut)) return cut;
  bool any = false;
  double scale = 0.0;
  const INDEX edgeCount = static_cast<INDEX>(marks.size());
  for (INDEX e = 0; e < edgeCount; ++e) {
    if (!marks[e]) continue;
    const double rank = MergeRank(map, e, smallFirst);
    if (!any || rank > scale) scale = rank;
    any = true;
  }
  Q_ASSERT_MSG(any, "a step that contracts has a mark");
  return scale;
}
