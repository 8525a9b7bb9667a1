#ifndef QUARROW_EVALUATION_AUGMENTINGSEARCH_H
#define QUARROW_EVALUATION_AUGMENTINGSEARCH_H

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace evaluation {

/// Augmenting paths in the bipartite graph of pairs of boundary pixels
/// within reach: the phases that make a matching maximum, and the step of
/// the least-distance assignment.
///
/// One step of the least-distance assignment of a bipartite graph within
/// one of its parts: from a row without a partner, the cheapest path over
/// the residual arcs (a row to any column but its partner, a column to its
/// partner) to a column without one, on costs reduced by vertex potentials
/// (never negative), found by Dijkstra; then the potentials of the nodes
/// it settled move so that the reduced costs stay non-negative and the
/// path's become 0, and the path is flipped. A row whose cheapest
/// neighbour is free is paired with it at once, without a search.
///
/// Equal distances are taken in node order, and a node is reached from the
/// first node that reaches it at its distance, so the result is fixed by
/// the graph, its node order and its edges' order. Nothing beyond the
/// nearest free column reached so far is queued: it would be taken after
/// the end.
///
/// The graph is a GRAPH with
///   void ForEachEdge(std::int32_t v, VISIT visit) const  visit(to, cost), ascending
///   bool InPart(std::int32_t v) const     a node of the part searched
///   bool IsRow(std::int32_t v) const
///   std::int32_t Mate(std::int32_t v) const              -1 for none
///   std::int64_t Potential(std::int32_t v) const
///   std::int64_t MateCost(std::int32_t row) const        the cost to the row's partner
///   void Write(std::int32_t v)            before the first change of v's state in a step
///   void SetMate(std::int32_t v, std::int32_t mate)
///   void SetPotential(std::int32_t v, std::int64_t potential)
///   void SetMateCost(std::int32_t row, std::int64_t cost)

/// The working space of the searches, kept between them: per node how it
/// was reached (reset after each search for the nodes it touched).
struct CAugmentingScratch {
  struct CReached {
    std::int64_t mDistance = std::numeric_limits<std::int64_t>::max();
    std::int64_t mParentCost = 0;
    std::int32_t mParent = -1;
    std::int32_t mSettled = 0;
  };
  std::vector<CReached> mReached;
  std::vector<std::int32_t> mTouched;
  /// The nodes the last search settled, in the order it settled them (the
  /// free column it ended at last); empty after a direct pairing.
  std::vector<std::int32_t> mSettled;
  std::vector<std::pair<std::int64_t, std::int32_t>> mHeap;

  /// For a graph of `nodes` nodes.
  void Resize(std::size_t nodes) { mReached.assign(nodes, CReached()); }
};

/// How a step went.
struct CAugmentingStep {
  /// The row was paired with its nearest free neighbour at once.
  bool mDirect = false;
  /// That neighbour (direct), or the free column the path ended at.
  std::int32_t mEnd = -1;
  /// The distance at which the search reached mEnd (0 for a direct pairing).
  std::int64_t mEndDistance = 0;
};

/// Pairs row `source` (which has none) within its part of `graph`.
template <class GRAPH>
CAugmentingStep AugmentFrom(GRAPH& graph, std::int32_t source, CAugmentingScratch& scratch);

/// The working space of MatchMaximum, kept between calls: per node its
/// layer in a phase (valid where its stamp is the phase's) and the next of
/// its edges to try.
struct CMaximumScratch {
  std::vector<std::int32_t> mLayer, mLayerStamp;
  std::vector<std::size_t> mNext;
  std::vector<std::int32_t> mQueue, mStack, mVia;
  std::int32_t mStamp = 0;

  /// For a graph of `nodes` nodes.
  void Resize(std::size_t nodes) {
    mLayer.assign(nodes, 0);
    mLayerStamp.assign(nodes, 0);
    mNext.assign(nodes, 0);
    mStamp = 0;
  }
};

/// A node's neighbours as MatchMaximum reads them: mCount node numbers,
/// mStride numbers apart from mFirst on.
struct CNeighbours {
  const std::int32_t* mFirst;
  std::size_t mCount;
  std::size_t mStride;
  std::int32_t operator[](std::size_t k) const { return mFirst[k * mStride]; }
};

/// Makes `mate` (a partner or -1 per node) a maximum matching of the
/// bipartite graph of a GRAPH with
///   CNeighbours Neighbours(std::int32_t t) const   a truth node's neighbours
/// by Hopcroft-Karp from the truth side, after a greedy pass: layers of
/// alternating paths from the free truth nodes by breadth-first search,
/// then augmenting paths along the layers by depth-first search (with an
/// explicit stack: paths can be as long as the boundaries). `freeTruth`
/// must hold every truth node with an edge and without a partner,
/// ascending; it holds those left without one on return.
template <class GRAPH>
void MatchMaximum(const GRAPH& graph, std::vector<std::int32_t>& mate, std::vector<std::int32_t>& freeTruth,
                  CMaximumScratch& scratch);

}  // namespace evaluation

#include "evaluation/AugmentingSearch.txx"

#endif
