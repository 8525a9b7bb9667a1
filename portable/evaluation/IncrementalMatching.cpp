#include "evaluation/IncrementalMatching.h"

#include "common/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>

namespace evaluation {

namespace detail {

/// The set bits of a word, counted by halves, nibbles and bytes (the
/// processor's count instruction is not assumed).
inline std::int32_t Population(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<std::int32_t>((bits * 0x0101010101010101ULL) >> 56);
}

}  // namespace detail

// A merge of two ascending lists.
void DiffBoundaries(const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                    CBoundaryChange& change) {
  change.mAdded.clear();
  change.mRemoved.clear();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(change.mAdded));
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(change.mRemoved));
}

// A level node's edges are a stretch of the pool, a truth node's its list.
inline CIncrementalMatcher::CEdges CIncrementalMatcher::Edges(std::int32_t node) const {
  if (node < mBandCount) {
    const CEdge* first = mEdgePool.data() + mEdgeBegin[node];
    return {first, first + mEdgeCount[node]};
  }
  const std::vector<CEdge>& edges = mTruthEdges[static_cast<std::size_t>(node - mBandCount)];
  return {edges.data(), edges.data() + edges.size()};
}

// The reach by row, and the band: every pixel within reach of a truth
// pixel, found by the same windows as the pairs.
void CIncrementalMatcher::Start(const CBoundaryPixels& truth, double reach) {
  Q_ASSERT(reach >= 0.0);
  mTruth = &truth;
  mReach = reach;
  const std::int32_t width = truth.mWidth, height = truth.mHeight;
  const double square = reach * reach;
  const std::int64_t radius = std::max<std::int64_t>(0, std::min<std::int64_t>(WholeRoot(square), height - 1));
  mRowReach.resize(static_cast<std::size_t>(radius) + 1);
  for (std::int64_t dy = 0; dy <= radius; ++dy) mRowReach[dy] = WholeRoot(square - double(dy) * dy);

  std::vector<std::uint8_t> inBand(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::int32_t p : truth.mPixels) {
    const std::int64_t x = p % width, y = p / width;
    const std::int64_t top = std::max<std::int64_t>(0, y - radius);
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, y + radius);
    for (std::int64_t yy = top; yy <= bottom; ++yy) {
      const std::int64_t k = mRowReach[yy < y ? y - yy : yy - y];
      const std::int64_t left = std::max<std::int64_t>(0, x - k), right = std::min<std::int64_t>(width - 1, x + k);
      std::fill(inBand.begin() + (yy * width + left), inBand.begin() + (yy * width + right + 1), 1);
    }
  }
  mBand.clear();
  mNodeOfPixel.assign(inBand.size(), -1);
  for (std::size_t p = 0; p < inBand.size(); ++p)
    if (inBand[p]) {
      mNodeOfPixel[p] = static_cast<std::int32_t>(mBand.size());
      mBand.push_back(static_cast<std::int32_t>(p));
    }
  mBandCount = static_cast<std::int32_t>(mBand.size());
  mNodeCount = mBandCount + truth.Count();
  Restart(0.0);
}

// Everything of earlier levels is dropped: the graph, the maximum
// matching, the parts and the searches; the costs are made for the scale.
void CIncrementalMatcher::Restart(double scale) {
  mScale = scale;
  if (scale > 0.0) {
    const double square = mReach * mReach;
    const std::int64_t tableLimit = 1 << 20;
    const std::int64_t tableSize = square < double(tableLimit) ? std::int64_t(square) + 1 : tableLimit;
    mCostOfSquare.resize(static_cast<std::size_t>(tableSize));
    for (std::int64_t d2 = 0; d2 < tableSize; ++d2)
      mCostOfSquare[d2] = static_cast<std::int32_t>(std::llround(std::sqrt(double(d2)) * scale));
  }
  const std::size_t nodes = static_cast<std::size_t>(mNodeCount);
  const std::size_t truths = static_cast<std::size_t>(mTruth->Count());
  mEdgeBegin.assign(static_cast<std::size_t>(mBandCount), 0);
  mEdgeCount.assign(static_cast<std::size_t>(mBandCount), 0);
  mEdgePool.clear();
  mDeadEdges = 0;
  mTruthEdges.assign(truths, std::vector<CEdge>());
  mIsActive.assign(static_cast<std::size_t>(mBandCount), 0);
  mActive.clear();
  mJoined.clear();
  mLeft.clear();
  mFreeTruth.clear();
  mFreeLevel.clear();
  mMaximumMate.assign(nodes, -1);
  mMaximum.Resize(nodes);
  mCandidateStamp.assign(nodes, 0);
  mStamp = 0;
  mInPart.assign(nodes, 0);
  mInPartBefore.assign(nodes, 0);
  mPartNodes.clear();
  mPartNodesBefore.clear();
  mRowsInPart.clear();
  mMatched.clear();
  mTruthBits.assign(truths / 64 + 1, 0);
  mState.assign(nodes, CNodeState());
  mStateBefore.assign(nodes, CNodeState());
  mHasBefore.assign(nodes, 0);
  mStructural.assign(nodes, 0);
  mChanged.assign(nodes, 0);
  mTaint.assign(nodes, 0);
  mWrittenFlag.assign(nodes, 0);
  mMarkedFlag.assign(nodes, 0);
  mReadStamp.assign(nodes, 0);
  mReadStampNow = 0;
  mWritten.clear();
  mMarked.clear();
  mRecordOf.assign(truths, CSearchRecord());
  mWrites.clear();
  mDeadWrites = 0;
  mRows.clear();
  mRowsBefore.clear();
  mSearch.Resize(nodes);
}

// The truth pixels in the window of reach around the pixel, row by row,
// from the first at or after the window's left end in the truth's list
// (its place counted from the truth's bit rows); each becomes an edge
// both ways.
void CIncrementalMatcher::Activate(std::int32_t node) {
  const CBoundaryPixels& truth = *mTruth;
  const std::int32_t width = truth.mWidth, height = truth.mHeight;
  const std::int64_t p = mBand[node], x = p % width, y = p / width;
  const std::int64_t radius = static_cast<std::int64_t>(mRowReach.size()) - 1;
  const std::int64_t top = std::max<std::int64_t>(0, y - radius);
  const std::int64_t bottom = std::min<std::int64_t>(height - 1, y + radius);
  const std::int64_t tableSize = static_cast<std::int64_t>(mCostOfSquare.size());
  const std::int32_t* pixels = truth.mPixels.data();
  const std::int32_t count = truth.Count();
  mEdgeBegin[node] = static_cast<std::int64_t>(mEdgePool.size());
  for (std::int64_t yy = top; yy <= bottom; ++yy) {
    const std::int64_t dy = yy - y, k = mRowReach[dy < 0 ? -dy : dy];
    const std::int64_t left = std::max<std::int64_t>(0, x - k), right = std::min<std::int64_t>(width - 1, x + k);
    const std::int64_t rowStart = yy * width;
    const std::int64_t firstWord = yy * truth.mWordsPerRow + (left >> 6);
    const std::int32_t first =
        truth.mMarksBefore[firstWord] + detail::Population(truth.mRowBits[firstWord] & ((std::uint64_t(1) << (left & 63)) - 1));
    for (std::int32_t place = first;
         place < count && pixels[place] <= rowStart + right; ++place) {
      const std::int64_t xx = pixels[place] - rowStart;
      const std::int64_t d2 = (xx - x) * (xx - x) + dy * dy;
      const std::int32_t cost = d2 < tableSize ? mCostOfSquare[d2]
                                               : static_cast<std::int32_t>(std::llround(std::sqrt(double(d2)) * mScale));
      mEdgePool.push_back({mBandCount + place, cost});
      // Into the truth node's ascending list, moved down from its end (the
      // lists are short).
      std::vector<CEdge>& back = mTruthEdges[static_cast<std::size_t>(place)];
      back.push_back({node, cost});
      for (std::size_t i = back.size() - 1; i > 0 && back[i - 1].mTo > node; --i) std::swap(back[i - 1], back[i]);
    }
  }
  mEdgeCount[node] = static_cast<std::int32_t>(static_cast<std::int64_t>(mEdgePool.size()) - mEdgeBegin[node]);
  mIsActive[node] = 1;
}

// Its edges leave the truth nodes' lists, and it leaves the matching; its
// own edges stay until the level ends.
void CIncrementalMatcher::Deactivate(std::int32_t node) {
  for (const CEdge* e = Edges(node).mBegin, *last = Edges(node).mEnd; e != last; ++e) {
    std::vector<CEdge>& back = mTruthEdges[static_cast<std::size_t>(e->mTo - mBandCount)];
    std::size_t at = 0;
    while (at < back.size() && back[at].mTo != node) ++at;
    Q_ASSERT(at < back.size());
    for (; at + 1 < back.size(); ++at) back[at] = back[at + 1];
    back.pop_back();
  }
  mIsActive[node] = 0;
  const std::int32_t mate = mMaximumMate[node];
  if (mate >= 0) {
    mMaximumMate[mate] = -1;
    mMaximumMate[node] = -1;
  }
}

// Pixels outside the band have no pair and are no nodes. What is left of
// the level before's maximum matching is made maximum again, from the truth
// nodes that may be free: those free before, those whose partner left, and
// the neighbours of the nodes that joined.
void CIncrementalMatcher::UpdateGraph(const std::vector<std::int32_t>& level, const CBoundaryChange& change,
                                      bool fresh) {
  mJoined.clear();
  mLeft.clear();
  ++mStamp;
  std::vector<std::int32_t> candidates;
  candidates.swap(mFreeTruth);
  for (std::int32_t t : candidates) mCandidateStamp[t] = mStamp;
  auto candidate = [&](std::int32_t t) {
    if (mCandidateStamp[t] == mStamp) return;
    mCandidateStamp[t] = mStamp;
    candidates.push_back(t);
  };
  if (!fresh)
    for (std::int32_t pixel : change.mRemoved) {
      const std::int32_t node = mNodeOfPixel[static_cast<std::size_t>(pixel)];
      if (node < 0) continue;
      Q_ASSERT_MSG(mIsActive[node], "a pixel leaves the boundary it was on");
      if (mMaximumMate[node] >= 0) candidate(mMaximumMate[node]);
      Deactivate(node);
      mLeft.push_back(node);
    }
  for (std::int32_t pixel : fresh ? level : change.mAdded) {
    const std::int32_t node = mNodeOfPixel[static_cast<std::size_t>(pixel)];
    if (node < 0) continue;
    Q_ASSERT_MSG(!mIsActive[node], "a pixel joins a boundary it was not on");
    Activate(node);
    mJoined.push_back(node);
    for (const CEdge* e = Edges(node).mBegin, *last = Edges(node).mEnd; e != last; ++e) candidate(e->mTo);
  }
  if (!mLeft.empty() || !mJoined.empty()) {
    mScratch.clear();
    std::size_t j = 0, l = 0;
    for (std::int32_t v : mActive) {
      for (; j < mJoined.size() && mJoined[j] < v; ++j) mScratch.push_back(mJoined[j]);
      if (l < mLeft.size() && mLeft[l] == v)
        ++l;
      else
        mScratch.push_back(v);
    }
    mScratch.insert(mScratch.end(), mJoined.begin() + static_cast<std::ptrdiff_t>(j), mJoined.end());
    mActive.swap(mScratch);
  }
  if (mLeft.empty() && mJoined.empty()) {
    mFreeTruth.swap(candidates);
    return;
  }
  // In ascending order: through the bits of the truth pixels.
  for (std::int32_t t : candidates)
    if (mMaximumMate[t] < 0 && Edges(t).Size() > 0) MarkTruth(t);
  TakeTruths(mFreeTruth);
  MatchMaximum();
  // Level nodes never lose a partner but by leaving, so the free ones are
  // among those free before and those that joined.
  mScratch.clear();
  for (std::int32_t v : mFreeLevel)
    if (mIsActive[v] && mMaximumMate[v] < 0) mScratch.push_back(v);
  for (std::int32_t v : mJoined)
    if (mMaximumMate[v] < 0) mScratch.push_back(v);
  mFreeLevel.swap(mScratch);
}

// The graph as MatchMaximum reads it.
struct CIncrementalMatcher::CMatchingGraph {
  const CIncrementalMatcher& mMatcher;
  CNeighbours Neighbours(std::int32_t t) const {
    const CEdges edges = mMatcher.Edges(t);
    // mTo is an edge's first member: the edges read as numbers, two apart.
    return {reinterpret_cast<const std::int32_t*>(edges.mBegin), edges.Size(), sizeof(CEdge) / sizeof(std::int32_t)};
  }
};

// Hopcroft-Karp from the free truth nodes, on what is left of the level
// before's matching.
void CIncrementalMatcher::MatchMaximum() {
  evaluation::MatchMaximum(CMatchingGraph{*this}, mMaximumMate, mFreeTruth, mMaximum);
}

// Truth nodes gathered as bits, to be listed in ascending order.
void CIncrementalMatcher::MarkTruth(std::int32_t node) {
  const std::int32_t t = node - mBandCount;
  mTruthBits[static_cast<std::size_t>(t >> 6)] |= std::uint64_t(1) << (t & 63);
}

// The truth nodes marked, ascending; the marks are cleared.
void CIncrementalMatcher::TakeTruths(std::vector<std::int32_t>& nodes) {
  nodes.clear();
  for (std::size_t w = 0; w < mTruthBits.size(); ++w) {
    for (std::uint64_t bits = mTruthBits[w]; bits != 0; bits &= bits - 1)
      nodes.push_back(mBandCount + static_cast<std::int32_t>(w * 64) + __builtin_ctzll(bits));
    mTruthBits[w] = 0;
  }
}

// The part where level pixels are left over: what alternating paths from
// the free level nodes reach (every truth node on them is paired). Every
// level node outside it, and every truth node in it, has a partner in
// every maximum matching.
void CIncrementalMatcher::MarkLevelLeftOver() {
  mPartNodes.clear();
  for (std::int32_t v : mFreeLevel) {
    mInPart[v] = 1;
    mPartNodes.push_back(v);
  }
  std::int64_t levelsInPart = static_cast<std::int64_t>(mPartNodes.size());
  for (std::size_t q = 0; q < mPartNodes.size(); ++q) {
    const std::int32_t v = mPartNodes[q];
    if (v >= mBandCount) continue;
    for (const CEdge* e = Edges(v).mBegin, *last = Edges(v).mEnd; e != last; ++e) {
      const std::int32_t u = e->mTo;
      if (mInPart[u]) continue;
      const std::int32_t w = mMaximumMate[u];
      Q_ASSERT_MSG(w >= 0 && !mInPart[w], "the matching is maximum");
      mInPart[u] = mInPart[w] = 1;
      mPartNodes.push_back(u);
      mPartNodes.push_back(w);
      MarkTruth(u);
      ++levelsInPart;
    }
  }
  TakeTruths(mRowsInPart);
  mPairs = static_cast<std::int64_t>(mActive.size()) - levelsInPart + static_cast<std::int64_t>(mRowsInPart.size());
}

// A node counts as changed: a truth node taints itself, a level node its
// truth neighbours (the rows whose searches read it).
void CIncrementalMatcher::SetChanged(std::int32_t node, bool changed) {
  if ((mChanged[node] != 0) == changed) return;
  const std::int32_t delta = changed ? 1 : -1;
  mChanged[node] = changed ? 1 : 0;
  if (node >= mBandCount)
    mTaint[node] += delta;
  else
    for (const CEdge* e = Edges(node).mBegin, *last = Edges(node).mEnd; e != last; ++e) mTaint[e->mTo] += delta;
  if (!mMarkedFlag[node]) {
    mMarkedFlag[node] = 1;
    mMarked.push_back(node);
  }
}

// Only the part where level pixels are left over has searches, so a node
// changes for them when it enters or leaves that part (joining or leaving
// the graph included).
void CIncrementalMatcher::MarkStructuralChanges() {
  auto mark = [&](std::int32_t node) {
    mStructural[node] = 1;
    SetChanged(node, true);
  };
  for (std::int32_t v : mPartNodes)
    if (!mInPartBefore[v]) mark(v);
  for (std::int32_t v : mPartNodesBefore)
    if (!mInPart[v]) mark(v);
}

// Changed while the graph changed there or the two runs' states differ; a
// node whose states agree again needs no state of the level before.
void CIncrementalMatcher::Reconsider(std::int32_t node) {
  const bool differs = mHasBefore[node] && !(mState[node] == mStateBefore[node]);
  if (mHasBefore[node] && !differs) mHasBefore[node] = 0;
  SetChanged(node, mStructural[node] != 0 || differs);
}

void CIncrementalMatcher::NoteWritten(std::int32_t node) {
  if (mWrittenFlag[node]) return;
  mWrittenFlag[node] = 1;
  mWritten.push_back(node);
}

// Before this level's run writes a node, the level before's run's state
// there is the current one unless it is kept already.
void CIncrementalMatcher::KeepBefore(std::int32_t node) {
  if (mHasBefore[node]) return;
  mStateBefore[node] = mState[node];
  mHasBefore[node] = 1;
  NoteWritten(node);
}

// The state the level before's run had after this search.
void CIncrementalMatcher::ApplyBefore(const CSearchRecord& record) {
  for (std::int64_t w = record.mFirst; w < record.mFirst + record.mCount; ++w) {
    const std::int32_t node = mWrites[w].mNode;
    mStateBefore[node] = mWrites[w].mState;
    mHasBefore[node] = 1;
    NoteWritten(node);
  }
}

void CIncrementalMatcher::ReconsiderRecord(const CSearchRecord& record) {
  for (std::int64_t w = record.mFirst; w < record.mFirst + record.mCount; ++w) Reconsider(mWrites[w].mNode);
}

// The search would run the same way again when its nodes are unchanged
// (the rows it settled, and the columns it settled with their partners,
// which is all a column reads) and so is every neighbour it relaxed, or,
// where a neighbour changed, when that neighbour would now be reached
// farther than the end: a node that is never settled passes nothing on.
// For a direct pairing the changed neighbours must stay dearer than the
// one it took (or as dear and after it).
bool CIncrementalMatcher::CanReplay(std::int32_t row, const CSearchRecord& record) {
  const CWrite* writes = mWrites.data() + record.mFirst;
  if (record.mDirect) {
    const std::int32_t nearest = writes[1].mNode;
    if (mChanged[row] || mChanged[nearest]) return false;
    if (mTaint[row] == 0) return true;
    const std::int64_t cheapest = mState[row].mPotential - writes[0].mState.mPotential;
    bool before = true;  // c comes before `nearest` among the row's edges
    for (const CEdge* e = Edges(row).mBegin, *last = Edges(row).mEnd; e != last; ++e) {
      const std::int32_t c = e->mTo;
      if (c == nearest) before = false;
      if (c == nearest || !mInPart[c] || !mChanged[c]) continue;
      const std::int64_t reduced = e->mCost + mState[row].mPotential - mState[c].mPotential;
      if (reduced < cheapest || (reduced == cheapest && before)) return false;
    }
    return true;
  }
  bool quiet = true;
  for (std::int32_t w = 0; w < record.mCount; ++w) {
    const std::int32_t node = writes[w].mNode;
    if (mChanged[node]) return false;
    if (node >= mBandCount) {
      quiet = quiet && mTaint[node] == 0;
    } else {
      const std::int32_t mate = mState[node].mMate;
      if (mate >= 0 && mChanged[mate]) return false;
    }
  }
  if (quiet) return true;
  ++mReadStampNow;
  for (std::int32_t w = 0; w < record.mCount; ++w) mReadStamp[writes[w].mNode] = mReadStampNow;
  const std::int64_t endDistance = record.mEndDistance;
  for (std::int32_t w = 0; w < record.mCount; ++w) {
    const std::int32_t r = writes[w].mNode;
    if (r < mBandCount || mTaint[r] == 0) continue;
    const std::int64_t potential = mState[r].mPotential;
    const std::int64_t distance = writes[w].mState.mPotential - potential + endDistance;
    for (const CEdge* e = Edges(r).mBegin, *last = Edges(r).mEnd; e != last; ++e) {
      const std::int32_t c = e->mTo;
      if (!mInPart[c] || !mChanged[c] || c == mState[r].mMate || mReadStamp[c] == mReadStampNow) continue;
      const std::int64_t reached = distance + e->mCost + potential - mState[c].mPotential;
      // Equal distances are not taken in node order alone: a node reached
      // at the end's distance through a path of cost 0 may come before it.
      if (reached <= endDistance) return false;
    }
  }
  return true;
}

// The graph as AugmentFrom reads it: the part where level pixels are left
// over, this level's state, the level before's kept before each change.
struct CIncrementalMatcher::CSearchGraph {
  CIncrementalMatcher& mMatcher;

  template <class VISIT>
  void ForEachEdge(std::int32_t v, VISIT visit) const {
    const CEdges edges = mMatcher.Edges(v);
    for (const CEdge* e = edges.mBegin; e != edges.mEnd; ++e) visit(e->mTo, e->mCost);
  }
  bool InPart(std::int32_t v) const { return mMatcher.mInPart[v] != 0; }
  bool IsRow(std::int32_t v) const { return v >= mMatcher.mBandCount; }
  std::int32_t Mate(std::int32_t v) const { return mMatcher.mState[v].mMate; }
  std::int64_t Potential(std::int32_t v) const { return mMatcher.mState[v].mPotential; }
  std::int64_t MateCost(std::int32_t row) const { return mMatcher.mState[row].mMateCost; }
  void Write(std::int32_t v) { mMatcher.KeepBefore(v); }
  void SetMate(std::int32_t v, std::int32_t mate) { mMatcher.mState[v].mMate = mate; }
  void SetPotential(std::int32_t v, std::int64_t potential) { mMatcher.mState[v].mPotential = potential; }
  void SetMateCost(std::int32_t row, std::int64_t cost) { mMatcher.mState[row].mMateCost = cost; }
};

// COneToOneMatcher's search (AugmentFrom) on this graph's nodes; the row's
// record becomes what it wrote: the row and its neighbour for a direct
// pairing, else every node it settled, in order.
void CIncrementalMatcher::Search(std::int32_t source) {
  CSearchRecord& record = mRecordOf[static_cast<std::size_t>(source - mBandCount)];
  record.mFirst = static_cast<std::int64_t>(mWrites.size());
  CSearchGraph graph{*this};
  const CAugmentingStep step = AugmentFrom(graph, source, mSearch);
  record.mDirect = step.mDirect;
  record.mEndDistance = step.mEndDistance;
  if (step.mDirect) {
    mWrites.push_back({source, mState[source]});
    mWrites.push_back({step.mEnd, mState[step.mEnd]});
  } else {
    for (std::int32_t s : mSearch.mSettled) mWrites.push_back({s, mState[s]});
  }
  record.mCount = static_cast<std::int32_t>(static_cast<std::int64_t>(mWrites.size()) - record.mFirst);
}

// The rows of the part where level pixels are left over, in node order,
// beside the level before's rows in the same order: a search that nothing
// changed for is copied, any other runs, and the level before's state is
// brought along with its searches, so that the changed nodes are known at
// every step.
void CIncrementalMatcher::AssignLeastDistance() {
  mRows.clear();
  std::size_t before = 0;
  for (std::int32_t row : mRowsInPart) {
    for (; before < mRowsBefore.size() && mRowsBefore[before] < row; ++before) {
      const CSearchRecord& gone = mRecordOf[static_cast<std::size_t>(mRowsBefore[before] - mBandCount)];
      ApplyBefore(gone);
      ReconsiderRecord(gone);
      mDeadWrites += gone.mCount;
    }
    const bool had = before < mRowsBefore.size() && mRowsBefore[before] == row;
    if (had) ++before;
    mRows.push_back(row);
    const CSearchRecord old = mRecordOf[static_cast<std::size_t>(row - mBandCount)];
    if (had && CanReplay(row, old)) {
      for (std::int64_t w = old.mFirst; w < old.mFirst + old.mCount; ++w) {
        mState[mWrites[w].mNode] = mWrites[w].mState;
        NoteWritten(mWrites[w].mNode);
      }
      continue;
    }
    if (had) ApplyBefore(old);
    Search(row);
    if (had) {
      ReconsiderRecord(old);
      mDeadWrites += old.mCount;
    }
    ReconsiderRecord(mRecordOf[static_cast<std::size_t>(row - mBandCount)]);
  }
  for (; before < mRowsBefore.size(); ++before)
    mDeadWrites += mRecordOf[static_cast<std::size_t>(mRowsBefore[before] - mBandCount)].mCount;
}

// Taints undone, states back to the start, the part moved to "before", the
// edges of the nodes that left dropped, the pools rebuilt when most of
// them is dead.
void CIncrementalMatcher::EndLevel() {
  for (std::int32_t node : mMarked) {
    mStructural[node] = 0;
    SetChanged(node, false);
  }
  for (std::int32_t node : mMarked) mMarkedFlag[node] = 0;
  mMarked.clear();
  for (std::int32_t node : mWritten) {
    mState[node] = CNodeState();
    mHasBefore[node] = 0;
    mWrittenFlag[node] = 0;
  }
  mWritten.clear();
  mRowsBefore.swap(mRows);

  for (std::int32_t v : mPartNodesBefore) mInPartBefore[v] = 0;
  mInPart.swap(mInPartBefore);
  mPartNodes.swap(mPartNodesBefore);

  for (std::int32_t v : mLeft) {
    mDeadEdges += mEdgeCount[v];
    mEdgeCount[v] = 0;
  }
  if (mDeadEdges > 4096 && 2 * mDeadEdges > static_cast<std::int64_t>(mEdgePool.size())) {
    std::vector<CEdge> pool;
    pool.reserve(mEdgePool.size() - static_cast<std::size_t>(mDeadEdges));
    for (std::int32_t v : mActive) {
      const std::int64_t begin = static_cast<std::int64_t>(pool.size());
      pool.insert(pool.end(), mEdgePool.begin() + mEdgeBegin[v], mEdgePool.begin() + mEdgeBegin[v] + mEdgeCount[v]);
      mEdgeBegin[v] = begin;
    }
    mEdgePool.swap(pool);
    mDeadEdges = 0;
  }
  if (mDeadWrites > 4096 && 2 * mDeadWrites > static_cast<std::int64_t>(mWrites.size())) {
    std::vector<CWrite> writes;
    writes.reserve(mWrites.size() - static_cast<std::size_t>(mDeadWrites));
    for (std::int32_t row : mRowsBefore) {
      CSearchRecord& record = mRecordOf[static_cast<std::size_t>(row - mBandCount)];
      const std::int64_t first = static_cast<std::int64_t>(writes.size());
      writes.insert(writes.end(), mWrites.begin() + record.mFirst, mWrites.begin() + record.mFirst + record.mCount);
      record.mFirst = first;
    }
    mWrites.swap(writes);
    mDeadWrites = 0;
  }
}

// The graph brought to this level with a maximum matching, the part where
// level pixels are left over and its searches; then what is paired.
std::int64_t CIncrementalMatcher::Next(const std::vector<std::int32_t>& level, const CBoundaryChange& change) {
  Q_ASSERT_MSG(mTruth != nullptr, "Start comes before Next");
  const double scale = MatchingCostScale(double(level.size()) + double(mTruth->Count()), mReach);
  const bool fresh = scale != mScale;
  if (fresh) Restart(scale);
  UpdateGraph(level, change, fresh);
  if (!fresh && mLeft.empty() && mJoined.empty()) {
    // The graph within reach of the truth is the level before's: so is
    // everything found on it.
    return mPairs;
  }
  MarkLevelLeftOver();
  MarkStructuralChanges();
  AssignLeastDistance();
  mMatched.clear();
  for (std::int32_t v : mActive)
    if (!mInPart[v] || mState[v].mMate >= 0) mMatched.push_back(v);
  EndLevel();
  return mPairs;
}

}  // namespace evaluation
