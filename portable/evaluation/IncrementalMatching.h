#ifndef QUARROW_EVALUATION_INCREMENTALMATCHING_H
#define QUARROW_EVALUATION_INCREMENTALMATCHING_H

#include "evaluation/AugmentingSearch.h"
#include "evaluation/BoundaryMatching.h"
#include "evaluation/BoundaryMeasures.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace evaluation {

/// How the boundary of a level differs from that of the level before it:
/// the pixels (row-major numbers, ascending) that joined it and those that
/// left it.
struct CBoundaryChange {
  std::vector<std::int32_t> mAdded;
  std::vector<std::int32_t> mRemoved;
};

/// The change from one ascending list of boundary pixels to another.
void DiffBoundaries(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                    CBoundaryChange& change);

/// The one-to-one matching of COneToOneMatcher, for the boundaries of a
/// sequence of levels against one ground truth, level after level, with
/// the same result for every level: the same number of pairs and the same
/// level pixels with a partner. Consecutive levels of a hierarchy differ in
/// a few places only, and the matcher redoes only what those places change.
///
/// Why that gives the same result. The graph of pairs within reach splits
/// into the parts of COneToOneMatcher, which do not depend on the maximum
/// matching used to find them, so any maximum matching serves: the one of
/// the level before, repaired where pixels left or joined. Where truth
/// pixels are left over, and where every pixel is paired, every level pixel
/// is paired in every maximum matching, so only the part where level pixels
/// are left over needs the least-distance assignment to tell which are.
/// There the assignment is the same sequence of shortest-path searches, one
/// per truth pixel in ascending order. Each search reads only the nodes it
/// settles and their neighbours, and writes only the nodes it settles. The
/// searches of the level before are kept with what they wrote; a search
/// whose nodes and their neighbours are all in the same state as when it
/// ran then (same neighbours, same part, same partner, costs and
/// potentials) would run the same way again, so its writes are copied
/// instead. The state the level before's run had at each step is followed
/// beside this level's, so a node counts as changed only while the two
/// states really differ.
///
/// Keeps its working space between levels; the memory is in proportion to
/// the pixels within reach of the truth's boundary, and a number per pixel
/// of the image (its node, found at once as boundary pixels come and go).
class CIncrementalMatcher {
 public:
  /// Starts a sequence against `truth`, which must outlive the matcher's
  /// use, with pairs at most `reach` pixels apart.
  void Start(const CBoundaryPixels& truth, double reach);

  /// The next level: `level` its boundary pixels (ascending, row-major, on
  /// the truth's grid) and `change` how they differ from the previous
  /// level's (after Start: every pixel added). Returns the number of pairs.
  std::int64_t Next(const std::vector<std::int32_t>& level, const CBoundaryChange& change);

  /// Calls visit(p) for every pixel p of the last level that has a partner.
  template <class VISIT>
  void ForEachMatched(VISIT visit) const {
    for (std::int32_t node : mMatched) visit(mBand[static_cast<std::size_t>(node)]);
  }

 private:
  /// A neighbour in the graph of pairs within reach and the distance to it.
  struct CEdge {
    std::int32_t mTo;
    std::int32_t mCost;
  };
  /// The state a least-distance search reads and writes for one node.
  struct CNodeState {
    std::int32_t mMate = -1;
    std::int64_t mPotential = 0;
    std::int64_t mMateCost = 0;
    bool operator==(const CNodeState& other) const {
      return mMate == other.mMate && mPotential == other.mPotential && mMateCost == other.mMateCost;
    }
  };
  struct CWrite {
    std::int32_t mNode;
    CNodeState mState;
  };
  /// What a row's search wrote: mCount entries of mWrites from mFirst on.
  struct CSearchRecord {
    std::int64_t mFirst = 0;
    std::int32_t mCount = 0;
    /// The search paired its row at once with its nearest free neighbour,
    /// reading only the row and the row's neighbours.
    bool mDirect = false;
    /// Otherwise: the distance at which it reached the free column it
    /// ended at (its last write); a node settled at distance d had its
    /// potential moved by d - mEndDistance.
    std::int64_t mEndDistance = 0;
  };

  /// A node's edges, ascending.
  struct CEdges {
    const CEdge* mBegin;
    const CEdge* mEnd;
    std::size_t Size() const { return static_cast<std::size_t>(mEnd - mBegin); }
  };

  void Restart(double scale);
  CEdges Edges(std::int32_t node) const;
  void Activate(std::int32_t node);
  void Deactivate(std::int32_t node);
  void UpdateGraph(const std::vector<std::int32_t>& level, const CBoundaryChange& change, bool fresh);
  struct CMatchingGraph;
  void MatchMaximum();
  void MarkTruth(std::int32_t node);
  void TakeTruths(std::vector<std::int32_t>& nodes);
  void MarkLevelLeftOver();
  void MarkStructuralChanges();
  void SetChanged(std::int32_t node, bool changed);
  void Reconsider(std::int32_t node);
  void NoteWritten(std::int32_t node);
  void KeepBefore(std::int32_t node);
  void ApplyBefore(const CSearchRecord& record);
  void ReconsiderRecord(const CSearchRecord& record);
  bool CanReplay(std::int32_t row, const CSearchRecord& record);
  struct CSearchGraph;
  void Search(std::int32_t source);
  void AssignLeastDistance();
  void EndLevel();

  const CBoundaryPixels* mTruth = nullptr;
  double mReach = 0.0;
  double mScale = 0.0;  ///< the unit of the current costs; 0 before the first level
  std::vector<std::int64_t> mRowReach;
  std::vector<std::int32_t> mCostOfSquare;

  // Nodes: the pixels within reach of some truth pixel ("the band"),
  // ascending, are nodes 0 .. mBandCount - 1; truth pixel t is node
  // mBandCount + t. Node order is the order of COneToOneMatcher's nodes.
  std::vector<std::int32_t> mBand;
  std::vector<std::int32_t> mNodeOfPixel;  ///< per pixel: its level node, -1 outside the band
  std::int32_t mBandCount = 0;
  std::int32_t mNodeCount = 0;

  // The graph of the current level. A level node's edges are found when it
  // joins (mEdgePool from mEdgeBegin, mEdgeCount of them) and stay until
  // the end of the level at which it leaves; a truth node's edges are kept
  // ascending as level nodes join and leave.
  std::vector<std::int64_t> mEdgeBegin;
  std::vector<std::int32_t> mEdgeCount;
  std::vector<CEdge> mEdgePool;
  std::int64_t mDeadEdges = 0;
  std::vector<std::vector<CEdge>> mTruthEdges;
  std::vector<std::int8_t> mIsActive;
  std::vector<std::int32_t> mActive;      ///< level nodes of the current level, ascending
  std::vector<std::int32_t> mJoined;      ///< level nodes that joined at this level
  std::vector<std::int32_t> mLeft;        ///< level nodes that left at this level
  std::vector<std::int32_t> mScratch;
  std::vector<std::uint64_t> mTruthBits;  ///< a set of truth nodes, one bit each

  // A maximum matching, kept from level to level and repaired, with its
  // free nodes (the truth nodes with an edge, and the level nodes).
  std::vector<std::int32_t> mMaximumMate;
  std::vector<std::int32_t> mFreeTruth, mFreeLevel;
  std::vector<std::int32_t> mCandidateStamp, mQueue;
  std::int32_t mStamp = 0;
  CMaximumScratch mMaximum;

  // The part where level pixels are left over, now and at the level
  // before: per node whether it is in it, and its nodes; its truth nodes
  // ascending (the rows of the searches); the pairs counted with it.
  std::vector<std::int8_t> mInPart, mInPartBefore;
  std::vector<std::int32_t> mPartNodes, mPartNodesBefore, mRowsInPart;
  std::int64_t mPairs = 0;
  std::vector<std::int32_t> mMatched;  ///< the level nodes with a partner

  // The least-distance searches. mState is this level's state; the state
  // the level before's run had at the same step is mStateBefore where
  // mHasBefore is set, and mState elsewhere. mChanged marks the nodes whose
  // two states differ or whose place in the graph changed (mStructural);
  // mTaint counts, for a truth node, the changed among it and its level
  // neighbours.
  std::vector<CNodeState> mState, mStateBefore;
  std::vector<std::int8_t> mHasBefore, mStructural, mChanged;
  std::vector<std::int32_t> mTaint;
  std::vector<std::int32_t> mWritten, mMarked, mReadStamp;
  std::int32_t mReadStampNow = 0;
  std::vector<std::int8_t> mWrittenFlag, mMarkedFlag;
  // Each row's last search, by truth pixel, and the rows that have one
  // (ascending) at this level and at the level before.
  std::vector<CSearchRecord> mRecordOf;
  std::vector<CWrite> mWrites;
  std::int64_t mDeadWrites = 0;
  std::vector<std::int32_t> mRows, mRowsBefore;

  CAugmentingScratch mSearch;
};

}  // namespace evaluation

#endif
