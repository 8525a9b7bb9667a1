// Bodies of T2MapPyramid; included by T2MapPyramid.h.

#define QUARROW_PYRAMID_TEMPLATE template <class DART_DATA, class EDGE_DATA, class VERTEX_DATA, class FACE_DATA>
#define QUARROW_PYRAMID T2MapPyramid<DART_DATA, EDGE_DATA, VERTEX_DATA, FACE_DATA>

#include <iterator>
#include <memory>

// Every map freed in list order.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::FreeMaps() {
  for (MAP_TYPE* map : mMaps) delete map;
  mMaps.clear();
  mBaseFaceChange.clear();
  mBaseFaceChangeLevel = -1;
  mBaseFaceChangeMap = nullptr;
  mLowestWholeLevel = 0;
  mLowestRecordLevel = 0;
}

// Every level below the top keeps only its regions, or nothing.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::ReduceLevelsBelowTop() {
  if (mMemory == keep_whole_levels) return;
  const long top = LevelCount() - 1;
  auto it = mMaps.begin();
  std::advance(it, mLowestWholeLevel);
  for (long level = mLowestWholeLevel; level < top; ++level, ++it) {
    if (mMemory == keep_top_levels) {
      (*it)->Release();
    } else {
      (*it)->ReduceToRegions();
    }
  }
  if (top > mLowestWholeLevel) mLowestWholeLevel = top;
}

// One empty level 0 and the tracking flags for the levels to come.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::Reset(bool trackFaces, bool trackVertices, bool trackEdges, bool trackDarts,
                            bool keepLinkChains, LEVEL_MEMORY memory) {
  FreeMaps();
  mMemory = memory;
  mTrackIndexChangeFor[MAP_TYPE::face] = trackFaces;
  mTrackIndexChangeFor[MAP_TYPE::vertex] = trackVertices;
  mTrackIndexChangeFor[MAP_TYPE::edge] = trackEdges;
  mTrackIndexChangeFor[MAP_TYPE::dart] = trackDarts;
  mKeepLinkChains = keepLinkChains;
  // Owned here until the list holds it: the list's node may be the
  // allocation that fails.
  std::unique_ptr<MAP_TYPE> base(new MAP_TYPE(nullptr, false, nullptr, false));
  AddLevel(base.get());
  base.release();
}

// The next level, built from the top map without a copy of it. Under
// keep_regions_below_top the top map then gives up its vertices: the rest
// of the step reads only its darts, edges and faces.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::AddLevelFromKernel(const REMOVAL_KERNEL& kernel) {
  ReduceLevelsBelowTop();
  ReleaseRecords();
  MAP_TYPE& top = GetTopMap();
  Q_ASSERT_MSG(&kernel.mMap == &top, "&kernel.mMap==&GetTopMap()");
  // Owned here until the pyramid holds it, so that running out of memory
  // while it is filled in frees it.
  std::unique_ptr<MAP_TYPE> next(new MAP_TYPE(nullptr, false, nullptr, mKeepLinkChains));
  next->InitFromKernelApplication(top, kernel, mTrackIndexChangeFor);
  if (mMemory != keep_whole_levels) top.ReleaseVertices();
  AddLevel(next.get());
  next.release();
}

// Under keep_top_levels only the record of the level about to be made is
// read again: the others go before it is made.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::ReleaseRecords() {
  if (mMemory != keep_top_levels) return;
  const long count = LevelCount();
  auto it = mMaps.begin();
  std::advance(it, mLowestRecordLevel);
  for (long level = mLowestRecordLevel; level < count; ++level, ++it) (*it)->mContractionIndexChangeInfo.reset();
  mLowestRecordLevel = count;
}

// As AddLevelFromKernel, with the source in place of the top map.
QUARROW_PYRAMID_TEMPLATE
template <class SOURCE>
void QUARROW_PYRAMID::AddLevelFromSource(const SOURCE& source, const std::vector<bool>& selected) {
  ReduceLevelsBelowTop();
  ReleaseRecords();
  MAP_TYPE& top = GetTopMap();
  Q_ASSERT_MSG(top.DartCount() == 0 && top.FaceCount() == 0, "the top map stands empty for the source");
  std::unique_ptr<MAP_TYPE> next(new MAP_TYPE(nullptr, false, nullptr, mKeepLinkChains));
  const bool none[4] = {false, false, false, false};
  next->mContractionIndexChangeInfo.reset(new typename MAP_TYPE::CContractionIndexChangeInfo(*next, none));
  t2map_detail::CKernelApplication<MAP_TYPE, SOURCE> application(source, selected);
  const bool built =
      application.Run(*next, next->mContractionIndexChangeInfo.get(), mTrackIndexChangeFor, !mKeepLinkChains);
  Q_ASSERT_MSG(built, "a source in reduced form and a kernel that merges faces only");
  AddLevel(next.get());
  next.release();
}

// The map of one level, counted from the base.
QUARROW_PYRAMID_TEMPLATE
const typename QUARROW_PYRAMID::MAP_TYPE& QUARROW_PYRAMID::GetMapAtLevel(long level) const {
  Q_ASSERT(level>=0 && level<LevelCount());
  auto mapIt = mMaps.begin();
  for (long l = 0; l < level; ++l) ++mapIt;
  return **mapIt;
}

// Composition of the records of the levels fromLevel+1 .. toLevel.
QUARROW_PYRAMID_TEMPLATE
void QUARROW_PYRAMID::GetLevelToLevelIndexChange(ELEMENT_TYPE etype, long fromLevel, long toLevel,
                                                  std::vector<INDEX>& result) const {
  Q_ASSERT(fromLevel>=0 && fromLevel<=toLevel && toLevel<LevelCount() && mTrackIndexChangeFor[etype]);
  Q_ASSERT_MSG(etype == MAP_TYPE::face || fromLevel >= mLowestWholeLevel,
               "levels reduced to their regions keep only their face changes");
  Q_ASSERT_MSG(fromLevel == toLevel || fromLevel + 1 >= mLowestRecordLevel,
               "levels below the top keep no records under keep_top_levels");
  auto mapIt = mMaps.begin();
  for (long l = 0; l < fromLevel; ++l) ++mapIt;
  if (toLevel == fromLevel + 1) {
    // One step: the level's own change with its links followed to their ends.
    ++mapIt;
    Q_ASSERT((*mapIt)->GetContractionIndexChangeInfo());
    result = (*mapIt)->GetContractionIndexChangeInfo()->GetIdxChangeVector(etype);
    if (etype == MAP_TYPE::vertex || etype == MAP_TYPE::face) {
      const INDEX n = static_cast<INDEX>(result.size());
      for (INDEX j = 0; j < n; ++j) {
        if (result[j] < -1) result[j] = result[t2map_detail::FollowLinks(result, j, "i!=j")];
      }
    }
    return;
  }
  bool only[4] = {false, false, false, false};
  only[etype] = true;
  typename MAP_TYPE::CContractionIndexChangeInfo accumulated(**mapIt, only);
  for (long l = fromLevel + 1; l <= toLevel; ++l) {
    ++mapIt;
    Q_ASSERT((*mapIt)->GetContractionIndexChangeInfo());
    accumulated += *(*mapIt)->GetContractionIndexChangeInfo();
  }
  accumulated.FlattenLinks();
  result = accumulated.GetIdxChangeVector(etype);
}

// Base-to-level face change, extended from the kept change one level at a time.
QUARROW_PYRAMID_TEMPLATE
const std::vector<INDEX>& QUARROW_PYRAMID::BaseToLevelFaceChange(long level) const {
  Q_ASSERT(level>=0 && level<LevelCount() && mTrackIndexChangeFor[MAP_TYPE::face]);
  auto mapIt = mMaps.begin();
  long current = 0;
  bool kept = false;
  if (mBaseFaceChangeLevel >= 0 && mBaseFaceChangeLevel <= level) {
    std::advance(mapIt, mBaseFaceChangeLevel);
    kept = *mapIt == mBaseFaceChangeMap && (*mapIt)->ContentStamp() == mBaseFaceChangeStamp;
    if (kept) {
      current = mBaseFaceChangeLevel;
    } else {
      mapIt = mMaps.begin();
    }
  }
  Q_ASSERT_MSG(current == level || current + 1 >= mLowestRecordLevel,
               "levels below the top keep no records under keep_top_levels");
  std::vector<INDEX>& change = mBaseFaceChange;
  if (!kept) {
    // The faces of level 0, counted by its map, or where that stands empty
    // for a level read from elsewhere, by the record of level 1.
    INDEX faceCount = (*mapIt)->FaceCount();
    if (faceCount == 0 && level > 0) {
      auto next = std::next(mapIt);
      faceCount = static_cast<INDEX>((*next)->GetContractionIndexChangeInfo()->GetIdxChangeVector(MAP_TYPE::face).size());
    }
    change.resize(faceCount);
    for (INDEX f = 0; f < faceCount; ++f) change[f] = f;
  }
  while (current < level) {
    ++mapIt;
    ++current;
    Q_ASSERT((*mapIt)->GetContractionIndexChangeInfo());
    const std::vector<INDEX>& step = (*mapIt)->GetContractionIndexChangeInfo()->GetIdxChangeVector(MAP_TYPE::face);
    for (INDEX& value : change) {
      if (value < 0) continue;
      INDEX x = step[value];
      std::size_t guard = 0;
      while (x < -1) {
        x = step[-2 - x];
        Q_ASSERT_MSG(++guard <= step.size(), "i!=j");
      }
      value = x;
    }
  }
  mBaseFaceChangeLevel = level;
  mBaseFaceChangeMap = *mapIt;
  mBaseFaceChangeStamp = (*mapIt)->ContentStamp();
  return change;
}

#undef QUARROW_PYRAMID
#undef QUARROW_PYRAMID_TEMPLATE
