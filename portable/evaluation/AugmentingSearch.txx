#include "common/Assert.h"

#include <algorithm>
#include <functional>

namespace evaluation {

// The direct pairing first; else Dijkstra to the nearest free column,
// potentials moved, the path flipped, the touched nodes reset.
template <class GRAPH>
CAugmentingStep AugmentFrom(GRAPH& graph, std::int32_t source, CAugmentingScratch& scratch) {
  typedef std::pair<std::int64_t, std::int32_t> ENTRY;
  const std::int64_t unreached = std::numeric_limits<std::int64_t>::max();
  CAugmentingStep step;
  scratch.mSettled.clear();
  std::int64_t cheapest = unreached, cheapestCost = 0;
  std::int32_t nearest = -1;
  const std::int64_t sourcePotential = graph.Potential(source);
  graph.ForEachEdge(source, [&](std::int32_t c, std::int64_t cost) {
    if (!graph.InPart(c)) return;
    const std::int64_t reduced = cost + sourcePotential - graph.Potential(c);
    if (reduced < cheapest) {
      cheapest = reduced;
      cheapestCost = cost;
      nearest = c;
    }
  });
  Q_ASSERT(nearest >= 0 && cheapest >= 0);
  if (graph.Mate(nearest) < 0) {
    graph.Write(source);
    graph.Write(nearest);
    graph.SetPotential(source, sourcePotential - cheapest);
    graph.SetMate(source, nearest);
    graph.SetMate(nearest, source);
    graph.SetMateCost(source, cheapestCost);
    step.mDirect = true;
    step.mEnd = nearest;
    return step;
  }

  std::vector<CAugmentingScratch::CReached>& reached = scratch.mReached;
  std::vector<ENTRY>& heap = scratch.mHeap;
  const std::greater<ENTRY> later;
  ENTRY bound(unreached, std::numeric_limits<std::int32_t>::max());
  auto relax = [&](std::int32_t node, std::int64_t distance, std::int32_t from, std::int64_t cost) {
    CAugmentingScratch::CReached& r = reached[static_cast<std::size_t>(node)];
    if (r.mSettled || distance >= r.mDistance) return;
    const ENTRY entry(distance, node);
    if (bound < entry) return;
    if (r.mDistance == unreached) scratch.mTouched.push_back(node);
    r.mDistance = distance;
    r.mParent = from;
    r.mParentCost = cost;
    heap.push_back(entry);
    std::push_heap(heap.begin(), heap.end(), later);
    if (!graph.IsRow(node) && graph.Mate(node) < 0 && entry < bound) bound = entry;
  };
  scratch.mTouched.assign(1, source);
  heap.assign(1, {0, source});
  reached[static_cast<std::size_t>(source)].mDistance = 0;
  std::int32_t end = -1;
  std::int64_t endDistance = 0;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const std::int64_t d = heap.back().first;
    const std::int32_t v = heap.back().second;
    heap.pop_back();
    CAugmentingScratch::CReached& r = reached[static_cast<std::size_t>(v)];
    if (r.mSettled || d > r.mDistance) continue;
    r.mSettled = 1;
    scratch.mSettled.push_back(v);
    if (!graph.IsRow(v)) {
      const std::int32_t w = graph.Mate(v);
      if (w < 0) {
        end = v;
        endDistance = d;
        break;
      }
      const std::int64_t reduced = -graph.MateCost(w) + graph.Potential(v) - graph.Potential(w);
      Q_ASSERT(reduced >= 0);
      relax(w, d + reduced, v, 0);
    } else {
      const std::int64_t potential = graph.Potential(v);
      const std::int32_t mate = graph.Mate(v);
      graph.ForEachEdge(v, [&](std::int32_t c, std::int64_t cost) {
        if (!graph.InPart(c) || c == mate) return;
        const std::int64_t reduced = cost + potential - graph.Potential(c);
        Q_ASSERT(reduced >= 0);
        relax(c, d + reduced, v, cost);
      });
    }
  }
  Q_ASSERT_MSG(end >= 0, "every row of a part can be paired");

  for (std::int32_t s : scratch.mSettled) graph.Write(s);
  for (std::int32_t s : scratch.mSettled)
    graph.SetPotential(s, graph.Potential(s) + reached[static_cast<std::size_t>(s)].mDistance - endDistance);
  for (std::int32_t column = end;;) {
    const std::int32_t row = reached[static_cast<std::size_t>(column)].mParent;
    const std::int32_t previous = graph.Mate(row);
    graph.SetMate(row, column);
    graph.SetMate(column, row);
    graph.SetMateCost(row, reached[static_cast<std::size_t>(column)].mParentCost);
    if (row == source) break;
    column = previous;
  }
  for (std::int32_t node : scratch.mTouched) reached[static_cast<std::size_t>(node)] = CAugmentingScratch::CReached();
  heap.clear();
  step.mEnd = end;
  step.mEndDistance = endDistance;
  return step;
}

// The greedy pass, then phases until one finds no augmenting path.
template <class GRAPH>
void MatchMaximum(const GRAPH& graph, std::vector<std::int32_t>& mate, std::vector<std::int32_t>& freeTruth,
                  CMaximumScratch& scratch) {
  const std::int32_t unlayered = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t t : freeTruth) {
    const CNeighbours neighbours = graph.Neighbours(t);
    for (std::size_t k = 0; k < neighbours.mCount; ++k) {
      const std::int32_t l = neighbours[k];
      if (mate[l] < 0) {
        mate[l] = t;
        mate[t] = l;
        break;
      }
    }
  }

  std::vector<std::int32_t>& queue = scratch.mQueue;
  std::vector<std::int32_t>& layer = scratch.mLayer;
  std::vector<std::int32_t>& stamp = scratch.mLayerStamp;
  std::vector<std::size_t>& next = scratch.mNext;
  for (;;) {
    const std::int32_t phase = ++scratch.mStamp;
    queue.clear();
    for (std::int32_t t : freeTruth)
      if (mate[t] < 0) {
        stamp[t] = phase;
        layer[t] = 0;
        next[t] = 0;
        queue.push_back(t);
      }
    freeTruth.assign(queue.begin(), queue.end());
    const std::size_t freeCount = queue.size();
    std::int32_t limit = unlayered;  // layer of the first free level node
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::int32_t t = queue[q];
      if (layer[t] + 1 > limit) break;
      const CNeighbours neighbours = graph.Neighbours(t);
      for (std::size_t k = 0; k < neighbours.mCount; ++k) {
        const std::int32_t m = mate[neighbours[k]];
        if (m < 0) {
          limit = layer[t] + 1;
        } else if (stamp[m] != phase) {
          stamp[m] = phase;
          layer[m] = layer[t] + 1;
          next[m] = 0;
          queue.push_back(m);
        }
      }
    }
    if (limit == unlayered) return;

    std::int64_t augmented = 0;
    std::vector<std::int32_t>& stack = scratch.mStack;
    std::vector<std::int32_t>& via = scratch.mVia;
    for (std::size_t f = 0; f < freeCount; ++f) {
      stack.assign(1, queue[f]);
      via.clear();
      while (!stack.empty()) {
        const std::int32_t t = stack.back();
        const CNeighbours neighbours = graph.Neighbours(t);
        if (next[t] == neighbours.mCount) {
          layer[t] = unlayered;  // no path from here in this phase
          stack.pop_back();
          if (!via.empty()) via.pop_back();
          continue;
        }
        const std::int32_t l = neighbours[next[t]++];
        const std::int32_t m = mate[l];
        if (m < 0) {
          mate[l] = t;
          mate[t] = l;
          for (std::size_t i = 0; i < via.size(); ++i) {
            mate[via[i]] = stack[i];
            mate[stack[i]] = via[i];
          }
          ++augmented;
          break;
        }
        if (stamp[m] == phase && layer[m] == layer[t] + 1 && layer[m] < limit) {
          via.push_back(l);
          stack.push_back(m);
        }
      }
    }
    Q_ASSERT_MSG(augmented > 0, "a phase with a shortest augmenting path augments");
  }
}

}  // namespace evaluation
