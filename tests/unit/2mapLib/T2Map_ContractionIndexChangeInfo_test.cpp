/*
 * Checks the arithmetic of index change records on small hand-written vectors, one per element
 * kind. An entry of zero or more is the new index, and -1 means removed. For vertices and faces a
 * value v of -2 or less links to source element -v - 2, so -4 points at element 2; for darts and
 * edges such values are plain markers. After the constructor test, each test fills a Record and
 * runs operations on it.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "2mapLib/T2Map.h"

namespace {

typedef T2Map<CEmpty, double, CEmpty, int> MAP;
typedef MAP::CContractionIndexChangeInfo RECORD;
typedef std::vector<INDEX> V;

// A record over an empty map with the given vectors (empty: untracked).
struct Record {
  // Must stay declared before the record, which is constructed from it.
  MAP empty;
  RECORD record{empty, nullptr};
  Record(V darts, V edges, V vertices, V faces) {
    record.GetIdxChangeVector(MAP::dart) = darts;
    record.GetIdxChangeVector(MAP::edge) = edges;
    record.GetIdxChangeVector(MAP::vertex) = vertices;
    record.GetIdxChangeVector(MAP::face) = faces;
  }
};

TEST(ContractionIndexChangeInfoTest, ConstructorTracksTheRequestedKinds) {
  MAP grid;
  grid.CreateGrid(3, 4, false);
  // Indexed by element type, so entries 1 and 3 switch on edges and faces; a null pointer, as used
  // below, tracks all four kinds.
  const bool edgesAndFaces[4] = {false, true, false, true};
  RECORD record(grid, edgesAndFaces);
  EXPECT_TRUE(record.GetIdxChangeVector(MAP::dart).empty());
  EXPECT_TRUE(record.GetIdxChangeVector(MAP::vertex).empty());
  EXPECT_EQ(record.GetIdxChangeVector(MAP::face), (V{0, 1, 2, 3, 4, 5, 6}));
  // The 17 grid edges less one for each corner, where two edges become one; 8 vertices - 13 edges
  // + 7 faces gives 2.
  EXPECT_EQ(record.GetIdxChangeVector(MAP::edge).size(), 13u);
  RECORD all(grid, nullptr);
  EXPECT_EQ(all.GetIdxChangeVector(MAP::dart).size(), 26u);
  EXPECT_EQ(all.GetIdxChangeVector(MAP::vertex).size(), 8u);
}

TEST(ContractionIndexChangeInfoTest, VectorOperations) {
  {
    SCOPED_TRACE("FlattenLinks and OptimizeLinks of one vertex vector");
    // Element 0 links to 1, 1 to 2, and 2 survives as 5. Flattening writes that 5 everywhere,
    // while optimising keeps links but points them straight at element 2.
    Record flat({}, {}, {-3, -4, 5, -1}, {});
    flat.record.FlattenLinks();
    EXPECT_EQ(flat.record.GetIdxChangeVector(MAP::vertex), (V{5, 5, 5, -1}));
    Record optimised({}, {}, {-3, -4, 5, -1}, {});
    optimised.record.OptimizeLinks();
    EXPECT_EQ(optimised.record.GetIdxChangeVector(MAP::vertex), (V{-4, -4, 5, -1}));
  }
  {
    SCOPED_TRACE("CreateContractionMap");
    // Face 4 links to 3 and 3 to 0, so chains are followed to the survivor, which is also listed
    // in its group.
    Record r({}, {}, {}, {0, -2, 1, -2, -5});
    std::map<INDEX, INDEX_LIST> groups;
    r.record.CreateContractionMap(MAP::face, groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (INDEX_LIST{0, 1, 3, 4}));
  }
  {
    SCOPED_TRACE("CreateInverseVector");
    Record r({2, -1, 0, 1, -2}, {}, {}, {});
    // Starts longer than the result, to show that the vector is resized to the number of
    // survivors.
    V inverse{7, 7, 7, 7, 7};
    EXPECT_EQ(r.record.CreateInverseVector(MAP::dart, inverse), 3);
    EXPECT_EQ(inverse, (V{2, 3, 0}));
    Record none({-1, -2}, {}, {}, {});
    EXPECT_EQ(none.record.CreateInverseVector(MAP::dart, inverse), 0);
    EXPECT_TRUE(inverse.empty());
  }
  {
    SCOPED_TRACE("CompactIndexes");
    Record r({0, -1, 2, -3, 4}, {}, {5, -1, 9}, {});
    r.record.CompactIndexes();
    EXPECT_EQ(r.record.GetIdxChangeVector(MAP::dart), (V{0, -1, 1, -3, 2}));
    EXPECT_EQ(r.record.GetIdxChangeVector(MAP::vertex), (V{0, -1, 1}));
    EXPECT_TRUE(r.record.GetIdxChangeVector(MAP::edge).empty());
  }
}

TEST(ContractionIndexChangeInfoTest, CompositionLinksSourceElements) {
  // Face 2 merged into 1; faces 0, 1, 3 became 0, 1, 2. Then 1 merged into 0
  // and 2 became 1.
  Record first({}, {}, {}, {0, 1, -3, 2});
  Record second({}, {}, {}, {0, -2, 1});
  // Face 1 takes the second record's link, whereas face 2 keeps its link to 1 and reaches 0 only
  // through it.
  first.record += second.record;
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::face), (V{0, -2, -3, 1}));
  first.record.FlattenLinks();
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::face), (V{0, 0, 0, 1}));
}

TEST(ContractionIndexChangeInfoTest, CompositionOfDartsAndEdgesTakesEveryValue) {
  // Darts 1 and 3 removed; the survivors 0, 2, 4 become 0, 1, 2, and then
  // the next change contracts 0, marks 1 contracting and keeps 2 as 0.
  Record first({0, -1, 1, -1, 2}, {0, 1}, {}, {});
  // Here -2 and -3 are copied through unchanged, not translated as links.
  Record second({-2, -3, 0}, {}, {}, {});
  first.record += second.record;
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::dart), (V{-2, -1, -3, -1, 0}));
  // A tracked kind that the next record leaves empty stays as it was.
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::edge), (V{0, 1}));
}

TEST(ContractionIndexChangeInfoTest, UntrackedKindsStayEmpty) {
  Record first({}, {0, -1, 1}, {}, {0, 1});
  Record second({0, 1, 2}, {-1, 0}, {0}, {1, 0});
  first.record += second.record;
  // Composition leaves the faces as {1, 0}; compaction numbers survivors by position, not by
  // value, giving {0, 1}.
  first.record.CompactIndexes();
  EXPECT_TRUE(first.record.GetIdxChangeVector(MAP::dart).empty());
  EXPECT_TRUE(first.record.GetIdxChangeVector(MAP::vertex).empty());
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::edge), (V{-1, -1, 0}));
  EXPECT_EQ(first.record.GetIdxChangeVector(MAP::face), (V{0, 1}));
}

TEST(ContractionIndexChangeInfoDeathTest, LinkCyclesAndWrongKindsStop) {
  Record cycle({}, {}, {-3, -2}, {});
  EXPECT_DEATH(cycle.record.FlattenLinks(), "i!=j");
  Record cycle2({}, {}, {}, {-3, -2, 0});
  EXPECT_DEATH(cycle2.record.OptimizeLinks(), "i!=j");
  // A chain that runs into a cycle further along stops too instead of looping.
  Record tail({}, {}, {-3, -4, -3}, {});
  EXPECT_DEATH(tail.record.FlattenLinks(), "i!=j");
  Record r({0}, {0}, {0}, {0});
  EXPECT_DEATH(r.record.ContractedTo(MAP::edge, 0, 0), "etype == vertex \\|\\| etype == face");
  EXPECT_DEATH(r.record.IsContracted(MAP::dart, 0), "etype==vertex \\|\\| etype==face");
}

}  // namespace
