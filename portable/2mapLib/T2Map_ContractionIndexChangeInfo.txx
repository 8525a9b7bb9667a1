// Bodies of T2Map::CContractionIndexChangeInfo; included by T2Map.h.

#include <algorithm>

#define QUARROW_T2MAP_TEMPLATE template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
#define QUARROW_T2MAP T2Map<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA>

namespace t2map_detail {

/// Follows the link chain of entry j of a vertex or face vector to its
/// terminal (the first element whose entry is not a link) and returns the
/// terminal's index. A chain that comes back to j, or that runs longer than
/// the vector (a cycle further along), stops the program with `message`.
inline INDEX FollowLinks(const std::vector<INDEX>& entries, INDEX j, const char* message) {
  INDEX x = j;
  std::size_t steps = 0;
  while (entries[x] < -1) {
    x = -2 - entries[x];
    ++steps;
    Q_ASSERT_MSG(x != j && steps <= entries.size(), message);
  }
  return x;
}

/// terminals[i] = the terminal of element i's link chain (i itself when it is
/// not a link), computed in linear time; a cycle stops the program with `message`.
inline void LinkTerminals(const std::vector<INDEX>& entries, std::vector<INDEX>& terminals, const char* message) {
  const INDEX n = static_cast<INDEX>(entries.size());
  terminals.assign(n, -1);
  std::vector<INDEX> path;
  for (INDEX i = 0; i < n; ++i) {
    if (terminals[i] != -1) continue;
    // Walk until an element whose terminal is known, or a non-link.
    INDEX x = i;
    path.clear();
    while (terminals[x] == -1 && entries[x] < -1) {
      path.push_back(x);
      terminals[x] = -2;  // on the current path
      x = -2 - entries[x];
      Q_ASSERT_MSG(terminals[x] != -2, message);
    }
    const INDEX t = terminals[x] >= 0 ? terminals[x] : x;
    terminals[x] = t;
    for (INDEX p : path) terminals[p] = t;
  }
}

/// Whether alpha is the pairing 2k <-> 2k + 1 of an even number of darts.
template <class ARRAY>
bool IsDartPairing(const ARRAY& alpha) {
  const INDEX n = static_cast<INDEX>(alpha.size());
  if (n % 2 != 0) return false;
  for (INDEX d = 0; d < n; ++d) {
    if (alpha[d] != (d ^ 1)) return false;
  }
  return true;
}

/// Whether any bit is set.
inline bool AnySelected(const std::vector<bool>& bits) {
  for (bool bit : bits) {
    if (bit) return true;
  }
  return false;
}

/// The merges recorded in one vertex or face change vector, resolved once:
/// every element's terminal (the survivor of its group) and, for every
/// survivor that absorbed others, the absorbed elements in increasing index.
class CMergeGroups {
 public:
  /// Resolves `entries`; a link cycle stops the program with `message`.
  void Build(const std::vector<INDEX>& entries, const char* message) {
    const INDEX n = static_cast<INDEX>(entries.size());
    mAnyLink = false;
    for (INDEX value : entries) {
      if (value < -1) {
        mAnyLink = true;
        break;
      }
    }
    mFirst.clear();
    mMembers.clear();
    mTerminal.clear();
    if (!mAnyLink) return;
    LinkTerminals(entries, mTerminal, message);
    // Counting sort of the linked elements by survivor; within a survivor the
    // elements keep their increasing order.
    mFirst.assign(static_cast<std::size_t>(n) + 1, 0);
    for (INDEX i = 0; i < n; ++i) {
      if (entries[i] < -1) ++mFirst[mTerminal[i] + 1];
    }
    for (INDEX t = 0; t < n; ++t) mFirst[t + 1] += mFirst[t];
    mMembers.resize(mFirst[n]);
    for (INDEX i = 0; i < n; ++i) {
      if (entries[i] < -1) mMembers[mFirst[mTerminal[i]]++] = i;
    }
    for (INDEX t = n; t > 0; --t) mFirst[t] = mFirst[t - 1];
    mFirst[0] = 0;
  }

  /// The survivor of element i's group (i itself when it is not linked).
  INDEX Terminal(INDEX i) const { return mAnyLink ? mTerminal[i] : i; }
  /// The index under which every element lives on, change[Terminal(i)] for
  /// element i (change being the vector the groups were built from): change
  /// itself when nothing merged, else `scratch` filled with those values.
  const std::vector<INDEX>& FinalIndexes(const std::vector<INDEX>& change, std::vector<INDEX>& scratch) const {
    if (!mAnyLink) return change;
    const INDEX n = static_cast<INDEX>(change.size());
    scratch.resize(n);
    for (INDEX i = 0; i < n; ++i) scratch[i] = change[mTerminal[i]];
    return scratch;
  }
  /// Whether survivor t absorbed other elements.
  bool HasGroup(INDEX t) const { return mAnyLink && mFirst[t + 1] > mFirst[t]; }
  /// The group of survivor t: t first, then the absorbed elements in increasing index.
  void GetGroup(INDEX t, INDEX_LIST& group) const {
    group.assign(1, t);
    group.insert(group.end(), mMembers.begin() + mFirst[t], mMembers.begin() + mFirst[t + 1]);
  }

 private:
  bool mAnyLink = false;
  std::vector<INDEX> mTerminal;
  std::vector<INDEX> mFirst;
  std::vector<INDEX> mMembers;
};

}  // namespace t2map_detail

// Identity over the tracked kinds of `map`.
QUARROW_T2MAP_TEMPLATE
QUARROW_T2MAP::CContractionIndexChangeInfo::CContractionIndexChangeInfo(const T2Map& map, const bool* trackFor) {
  mIdxChangeVectors[dart] = &mDartIdxChange;
  mIdxChangeVectors[edge] = &mEdgeIdxChange;
  mIdxChangeVectors[vertex] = &mVertexIdxChange;
  mIdxChangeVectors[face] = &mFaceIdxChange;
  const INDEX counts[4] = {map.DartCount(), map.EdgeCount(), map.VertexCount(), map.FaceCount()};
  for (int k = 0; k < 4; ++k) {
    if (trackFor != nullptr && !trackFor[k]) continue;
    std::vector<INDEX>& v = *mIdxChangeVectors[k];
    v.resize(counts[k]);
    for (INDEX i = 0; i < counts[k]; ++i) v[i] = i;
  }
}

// Composition with the change that follows this one.
QUARROW_T2MAP_TEMPLATE
typename QUARROW_T2MAP::CContractionIndexChangeInfo& QUARROW_T2MAP::CContractionIndexChangeInfo::operator+=(
    const CContractionIndexChangeInfo& next) {
  std::vector<INDEX> inverse;
  for (int k = dart; k <= face; ++k) {
    const ELEMENT_TYPE etype = static_cast<ELEMENT_TYPE>(k);
    std::vector<INDEX>& mine = GetIdxChangeVector(etype);
    if (mine.empty()) continue;
    const std::vector<INDEX>& theirs = next.GetIdxChangeVector(etype);
    if (theirs.empty()) continue;
    const INDEX intermediateCount = CreateInverseVector(etype, inverse);
    Q_ASSERT_MSG(theirs.size() <= static_cast<std::size_t>(intermediateCount),
                 "next.GetIdxChangeVector(etype).size()<=intermediateCount");
    const INDEX n = static_cast<INDEX>(theirs.size());
    if (etype == dart || etype == edge) {
      for (INDEX j = 0; j < n; ++j) mine[inverse[j]] = theirs[j];
    } else {
      for (INDEX j = 0; j < n; ++j) {
        const INDEX value = theirs[j];
        if (value < -1) {
          ContractedTo(etype, inverse[j], inverse[-2 - value]);
        } else {
          mine[inverse[j]] = value;
        }
      }
    }
  }
  return *this;
}

// New index -> source index over the surviving entries of one kind.
QUARROW_T2MAP_TEMPLATE
INDEX QUARROW_T2MAP::CContractionIndexChangeInfo::CreateInverseVector(ELEMENT_TYPE etype,
                                                                       std::vector<INDEX>& inverse) const {
  const std::vector<INDEX>& v = GetIdxChangeVector(etype);
  INDEX largest = -1;
  for (INDEX value : v) largest = std::max(largest, value);
  // Entries without an index are written to one spare slot past the end
  // instead of being branched around: survivors and the rest alternate
  // unpredictably, and a store is cheaper than a mispredicted branch.
  const INDEX spare = largest + 1;
  inverse.assign(static_cast<std::size_t>(largest) + 2, 0);
  const INDEX n = static_cast<INDEX>(v.size());
  for (INDEX i = 0; i < n; ++i) inverse[v[i] >= 0 ? v[i] : spare] = i;
  inverse.pop_back();
  return largest + 1;
}

// Survivors of every kind renumbered in index order.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CContractionIndexChangeInfo::CompactIndexes() {
  for (int k = dart; k <= face; ++k) {
    // Without a branch: which entries survive follows no pattern.
    INDEX counter = 0;
    for (INDEX& value : *mIdxChangeVectors[k]) {
      const bool survives = value >= 0;
      value = survives ? counter : value;
      counter += survives;
    }
  }
}

// Every vertex and face link replaced by the final value of its chain.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CContractionIndexChangeInfo::FlattenLinks() {
  for (int k = vertex; k <= face; ++k) {
    std::vector<INDEX>& v = *mIdxChangeVectors[k];
    const INDEX n = static_cast<INDEX>(v.size());
    for (INDEX j = 0; j < n; ++j) {
      if (v[j] >= -1) continue;
      v[j] = v[t2map_detail::FollowLinks(v, j, "i!=j")];
    }
  }
}

// Every vertex and face link chain shortened to one step.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CContractionIndexChangeInfo::OptimizeLinks() {
  for (int k = vertex; k <= face; ++k) {
    std::vector<INDEX>& v = *mIdxChangeVectors[k];
    const INDEX n = static_cast<INDEX>(v.size());
    for (INDEX j = 0; j < n; ++j) {
      if (v[j] >= -1) continue;
      v[j] = -2 - t2map_detail::FollowLinks(v, j, "i!=j");
    }
  }
}

// Groups of merged elements, keyed by their survivor.
QUARROW_T2MAP_TEMPLATE
void QUARROW_T2MAP::CContractionIndexChangeInfo::CreateContractionMap(ELEMENT_TYPE etype,
                                                                       std::map<INDEX, INDEX_LIST>& result) const {
  result.clear();
  const std::vector<INDEX>& v = GetIdxChangeVector(etype);
  const INDEX n = static_cast<INDEX>(v.size());
  for (INDEX i = 0; i < n; ++i) {
    if (!IsContracted(etype, i)) continue;
    result[t2map_detail::FollowLinks(v, i, "i!=j")].push_back(i);
  }
  for (auto& group : result) group.second.insert(group.second.begin(), group.first);
}

#undef QUARROW_T2MAP
#undef QUARROW_T2MAP_TEMPLATE
