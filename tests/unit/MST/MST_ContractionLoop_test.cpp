#include "MST/MST_ContractionLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/SelectionFixtures.h"

namespace {

using selectionfixtures::ScriptedRandom;

TEST(GetNextStepCharAndParameterTest, ReadsLetterAndNumberPairs) {
  struct Read {
    char command;
    double parameter;
  };
  const struct Case {
    const char* text;
    std::vector<Read> reads;
  } cases[] = {
      {"r0.2bc", {{'r', 0.2}, {'b', 0.0}, {'c', 0.0}}},
      {"b5c", {{'b', 5.0}, {'c', 0.0}}},
      {"BC", {{'b', 0.0}, {'c', 0.0}}},
      {"R0.5B", {{'r', 0.5}, {'b', 0.0}}},
      {"r", {{'r', 0.0}}},
      {"", {}},
      {"r1e-1b", {{'r', 0.1}, {'b', 0.0}}},
      {"r -0.5c", {{'r', -0.5}, {'c', 0.0}}},
      {"xbc", {{'x', 0.0}, {'b', 0.0}, {'c', 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    for (const Read& read : c.reads) {
      char command = 0;
      double parameter = 99.0;
      ASSERT_TRUE(GetNextStepCharAndParameter(cursor, command, parameter));
      EXPECT_EQ(command, read.command);
      EXPECT_EQ(parameter, read.parameter);
    }
    // At the end: no command, the parameter left alone, the cursor stays.
    char command = 'q';
    double parameter = 42.0;
    EXPECT_FALSE(GetNextStepCharAndParameter(cursor, command, parameter));
    EXPECT_EQ(command, 0);
    EXPECT_EQ(parameter, 42.0);
    EXPECT_EQ(cursor, c.text + std::string(c.text).size());
  }

  const char* none = nullptr;
  char command = 'q';
  double parameter = 7.5;
  EXPECT_FALSE(GetNextStepCharAndParameter(none, command, parameter));
  EXPECT_EQ(command, 0);
  EXPECT_EQ(parameter, 7.5);
  EXPECT_EQ(none, nullptr);
}

// Marks written as text: 'x' set, '.' clear.
std::vector<bool> MarksOf(const std::string& text) {
  std::vector<bool> marks;
  for (char ch : text) marks.push_back(ch == 'x');
  return marks;
}

TEST(RandomFilterEdgesTest, DrawsOncePerSetMarkAndClearsBelowTheThreshold) {
  const int maxRand = 2147483647;
  // 0.5 * 2147483647 = 1073741823.5, truncated to the threshold 1073741823.
  const int half = 1073741823;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct Case {
    const char* what;
    const char* marks;
    double probability;
    std::vector<int> numbers;  // one per set mark, in edge order
    const char* kept;
  } cases[] = {
      {"0.5: below the threshold clears, at it keeps", "x.xx.x", 0.5, {half - 1, half, 0, maxRand}, "..x..x"},
      {"1: everything but the largest number", "xx", 1.0, {maxRand - 1, maxRand}, ".x"},
      {"0: nothing", "xx", 0.0, {0, 0}, "xx"},
      {"below 0: nothing", "xx", -0.5, {0, 0}, "xx"},
      {"above 1 counts as 1", "xx", 1.5, {maxRand - 1, maxRand}, ".x"},
      {"infinity counts as 1", "xx", infinity, {0, maxRand}, ".x"},
      {"NaN counts as 0", "xx", nan, {0, 0}, "xx"},
      {"no set mark, no number", "...", 0.5, {}, "..."},
      {"ten set marks, ten numbers", "xxxxxxxxxx", 0.5,
       {0, maxRand, 0, maxRand, 0, maxRand, 0, maxRand, 0, maxRand}, ".x.x.x.x.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRandom::Script(c.numbers);
    std::vector<bool> marks = MarksOf(c.marks);
    RandomFilterEdges(marks, c.probability, &ScriptedRandom::Draw);
    EXPECT_EQ(ScriptedRandom::drawn, static_cast<int>(c.numbers.size()));
    EXPECT_EQ(marks, MarksOf(c.kept));
  }
}

/// The region sizes of the top level of an in-memory build of a grey image.
std::vector<std::int32_t> TopRegionSizes(long width, long height, const std::vector<unsigned char>& pixels,
                                         std::int32_t k, std::int32_t minSize, const char* steps,
                                         DECIMATION_STRATEGY strategy = MIS) {
  static unsigned next = 1;
  next = 1;  // the same numbers for every build
  PYRAMID pyramid;
  CBuildLines lines(nullptr, nullptr);
  CBuildContext context;
  context.mK = k;
  context.mMinSize = minSize;
  context.mStepCommands = steps;
  context.mStrategy = strategy;
  context.mRandom = [] { return static_cast<int>(next = next * 1103515245u + 12345u) & 0x7fffffff; };
  context.mLines = &lines;
  long gridHeight = 0, gridWidth = 0;
  EXPECT_TRUE(BuildSegmentationPyramid(width, height, 1, pixels.data(), pyramid, gridHeight, gridWidth, context));
  const MAP& top = pyramid.GetTopMap();
  std::vector<std::int32_t> sizes;
  for (INDEX f = 0; f < top.FaceCount(); ++f) {
    if (f != top.GetBackgroundFace()) sizes.push_back(top.GetFaceData(f).mSize);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// A black 3 by 3 image with one white pixel in the middle. Its edges weigh
// 441.67 and more, far above a pixel's threshold for K = 100, while the black
// pixels join with weights below 1; so the white pixel stays a region of its
// own to the top unless the minimum size lets its lightest edge through.
TEST(MinimumRegionSizeTest, SingleBrightPixelMergesOnlyWithAMinimumSize) {
  const std::vector<unsigned char> pixels = {0, 0, 0, 0, 255, 0, 0, 0, 0};
  typedef std::vector<std::int32_t> SIZES;
  const struct Case {
    std::int32_t minSize;
    const char* steps;
    SIZES top;
  } cases[] = {
      {0, "bc", {1, 8}},
      {1, "bc", {1, 8}},
      {2, "bc", {9}},
      // The rule belongs to the Boruvka step: without it nothing is exempt.
      {2, "c", {1, 8}},
      {2, "BC", {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "min size " << c.minSize << ", steps " << c.steps);
    EXPECT_EQ(TopRegionSizes(3, 3, pixels, 100, c.minSize, c.steps), c.top);
  }
}

// Each step, a region below the minimum size keeps its lightest edge and
// merges, and a build stops only at a step without marks; so the top level
// holds no region below the minimum unless it is the only one, for every
// kernel reduction. Noise images with K = 1 leave many single pixels when
// the rule is off.
TEST(MinimumRegionSizeTest, TopLevelHasNoRegionBelowTheMinimum) {
  const long width = 9, height = 7;
  const std::int32_t minSize = 4;
  bool smallRegionWithoutTheRule = false;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> pixels(width * height);
    for (unsigned char& p : pixels) p = static_cast<unsigned char>(generator() % 256);
    for (DECIMATION_STRATEGY strategy : {MIS, MIES, D3P}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", strategy " << strategy);
      const std::vector<std::int32_t> sizes = TopRegionSizes(width, height, pixels, 1, minSize, "bc", strategy);
      std::int32_t total = 0;
      for (std::int32_t size : sizes) total += size;
      EXPECT_EQ(total, width * height);
      if (sizes.size() > 1) {
        EXPECT_GE(sizes.front(), minSize);
      }
      if (TopRegionSizes(width, height, pixels, 1, 0, "bc", strategy).front() < minSize) {
        smallRegionWithoutTheRule = true;
      }
    }
  }
  EXPECT_TRUE(smallRegionWithoutTheRule) << "the images must show what the rule changes";
}

}  // namespace

namespace {

// Random sources that count their draws: one that makes every random
// filtering reject each mark (0 is below every threshold above 0), one that
// makes r1 keep each mark (only 2147483647 is not below 1 * 2147483647).
int gDraws = 0;
int RejectingDraw() {
  ++gDraws;
  return 0;
}
int KeepingDraw() {
  ++gDraws;
  return 2147483647;
}

// A 2 by 2 grey image, three black pixels and a light one:
//
//     a=0   b=0
//     c=0   d=200
//
// Its four inner edges are the candidates: a-b and a-c of weight 0, b-d and
// c-d of a large weight. The Borůvka step keeps a-b (b's lightest), a-c
// (c's) and one of d's two heavy edges: 3 marks. With K = 1 the contrast
// condition lets an edge between two single pixels through only up to
// weight 1, so it rejects d's edge: 2 marks. The build with "bc" then merges
// a, b and c and keeps d apart: two regions and the background, 3 faces.
const std::vector<unsigned char> kThreeDarkOneLight = {0, 0, 0, 200};

/// Builds the whole pyramid of the image with K = 1 and `commands`.
void Build(const char* commands, RANDOM_SOURCE random, PYRAMID& pyramid) {
  CBuildLines lines(nullptr, nullptr);
  CBuildContext context;
  context.mK = 1;
  context.mStepCommands = commands;
  context.mRandom = random;
  context.mLines = &lines;
  long gridHeight = 0, gridWidth = 0;
  ASSERT_TRUE(BuildSegmentationPyramid(2, 2, 1, kThreeDarkOneLight.data(), pyramid, gridHeight, gridWidth, context));
}

std::vector<INDEX> FaceCounts(const PYRAMID& pyramid) {
  std::vector<INDEX> counts;
  for (INDEX level = 0; level < pyramid.LevelCount(); ++level) counts.push_back(pyramid.GetMapAtLevel(level).FaceCount());
  return counts;
}

TEST(DoContractionTest, RejectionWithProbabilityOneTakesEffectAtEachOfItsThreePlaces) {
  const struct Case {
    const char* commands;
    int marksAtItsPlace;  // the marks the filtering meets, one draw each
  } cases[] = {
      {"r1bc", 4},  // every candidate, before the Borůvka step
      {"br1c", 3},  // the Borůvka step's marks, before the contrast condition
      {"bcr1", 2},  // what the contrast condition left
  };
  PYRAMID reference;
  gDraws = 0;
  Build("bc", &KeepingDraw, reference);
  ASSERT_EQ(reference.GetTopMap().FaceCount(), 3);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    // Rejecting every mark it meets, the filtering ends the build at once,
    // after one draw for each mark at its place.
    PYRAMID pyramid;
    gDraws = 0;
    Build(c.commands, &RejectingDraw, pyramid);
    EXPECT_EQ(gDraws, c.marksAtItsPlace);
    EXPECT_EQ(pyramid.LevelCount(), 1);

    // Keeping every mark, it leaves the commands around it to do what they
    // do without it: the same levels as "bc".
    PYRAMID kept;
    Build(c.commands, &KeepingDraw, kept);
    EXPECT_EQ(FaceCounts(kept), FaceCounts(reference));
  }
}

// The 3 by 2 image of SelectionFixtures.h with the weights below. The
// Borůvka step keeps each face's lightest edge: face 0 edge 3 (1), face 2
// edge 11 (3), face 3 edge 5 (2), face 4 edge 3, faces 5 and 6 edge 12 (0.5);
// every weight passes K = 300. A fraction of one half keeps the 2nd of the
// four, 1: the step's scale. Without a fraction the scale is the largest
// mark, 3; with an allowance of 1 for the single pixels, every rank is one
// less.
TEST(DoContractionTest, EachStepTellsItsScaleBeforeItsLevels) {
  const struct Case {
    double fraction, smallFirst, scale;
  } cases[] = {{0.5, 0.0, 1.0}, {1.0, 0.0, 3.0}, {0.5, 1.0, 0.0}, {1.0, 1.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fraction " << c.fraction << ", B " << c.smallFirst);
    PYRAMID pyramid;
    ASSERT_NO_FATAL_FAILURE(selectionfixtures::BuildGreyBase(pyramid, 3, 2, {0, 0, 0, 0, 0, 0}));
    MAP& base = pyramid.GetTopMap();
    const double weights[][2] = {{3, 1.0}, {4, 50.0}, {5, 2.0}, {9, 40.0}, {10, 60.0}, {11, 3.0}, {12, 0.5}};
    for (const auto& w : weights) base.GetEdgeData(static_cast<INDEX>(w[0])) = w[1];
    CBuildLines lines(nullptr, nullptr);
    CBuildContext context;
    context.mMergeFraction = c.fraction;
    context.mSmallFirst = c.smallFirst;
    context.mLines = &lines;
    std::vector<std::string> events;
    context.mSink.mOnStep = [&](double scale) { events.push_back("step " + std::to_string(scale)); };
    context.mSink.mOnLevel = [&](const PYRAMID&, CBuildLines& l, CBuildLines::TICKET ticket) {
      events.push_back("level");
      l.Complete(ticket, {});
    };
    ASSERT_TRUE(DoContraction(pyramid, context));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "step " + std::to_string(c.scale));
    for (std::size_t e = 1; e < events.size(); ++e) EXPECT_EQ(events[e], "level");
  }
}

}  // namespace

namespace {

/// Everything a level of a build holds while it is the top: the map, its
/// records from the level below, and the base-to-level face change.
struct LevelSnapshot {
  std::vector<INDEX> darts;  // per dart: edge, vertex, face, Alpha, Sigma
  std::vector<double> edgeWeights;
  std::vector<INDEX> edgeDarts, vertexDarts, faceDarts;
  std::vector<INDEX> faceData;  // per face: colour, size
  std::vector<double> contrasts;
  INDEX background = -1;
  std::vector<INDEX> faceChange, edgeChange, baseToLevel;

  explicit LevelSnapshot(const PYRAMID& pyramid) {
    const long top = pyramid.LevelCount() - 1;
    const MAP& map = pyramid.GetTopMap();
    for (INDEX d = 0; d < map.DartCount(); ++d) {
      darts.insert(darts.end(), {map.GetEdgeForDart(d), map.GetVertexForDart(d), map.GetFaceForDart(d),
                                 map.Alpha(d), map.Sigma(d)});
    }
    for (INDEX e = 0; e < map.EdgeCount(); ++e) {
      edgeWeights.push_back(map.GetEdgeData(e));
      edgeDarts.push_back(map.GetDartForEdge(e));
    }
    for (INDEX v = 0; v < map.VertexCount(); ++v) vertexDarts.push_back(map.GetDartForVertex(v));
    for (INDEX f = 0; f < map.FaceCount(); ++f) {
      faceDarts.push_back(map.GetDartForFace(f));
      faceData.insert(faceData.end(), {map.GetFaceData(f).mColor, map.GetFaceData(f).mSize});
      contrasts.push_back(map.GetFaceData(f).mInternalContrast);
    }
    background = map.GetBackgroundFace();
    pyramid.GetLevelToLevelIndexChange(MAP::face, top - 1, top, faceChange);
    pyramid.GetLevelToLevelIndexChange(MAP::edge, top - 1, top, edgeChange);
    baseToLevel = pyramid.BaseToLevelFaceChange(top);
  }
  bool operator==(const LevelSnapshot& o) const {
    return darts == o.darts && edgeWeights == o.edgeWeights && edgeDarts == o.edgeDarts &&
           vertexDarts == o.vertexDarts && faceDarts == o.faceDarts && faceData == o.faceData &&
           contrasts == o.contrasts && background == o.background && faceChange == o.faceChange &&
           edgeChange == o.edgeChange && baseToLevel == o.baseToLevel;
  }
};

struct BuildRecord {
  std::vector<LevelSnapshot> levels;
  std::vector<double> scales;  // of the steps, as the sink is told them
  std::string lines;
  int draws = 0;
};

unsigned gLcg = 1;
int gLcgDraws = 0;
int LcgDraw() {
  ++gLcgDraws;
  gLcg = gLcg * 1103515245u + 12345u;
  return static_cast<int>(gLcg >> 1);
}

/// Builds the whole pyramid, keeping every level as it was made; with
/// keep_whole_levels from the base level's map, otherwise from the pixel grid.
BuildRecord RecordBuild(long width, long height, long pixelDimension, const std::vector<unsigned char>& pixels,
                        CBuildContext context, LEVEL_MEMORY memory) {
  BuildRecord record;
  std::ostringstream progress;
  CBuildLines lines(&progress, &progress);
  context.mLines = &lines;
  context.mRandom = &LcgDraw;
  context.mSink.mOnLevel = [&](const PYRAMID& pyramid, CBuildLines& buildLines, CBuildLines::TICKET ticket) {
    record.levels.emplace_back(pyramid);
    buildLines.Complete(ticket, {});
  };
  context.mSink.mOnStep = [&](double scale) { record.scales.push_back(scale); };
  gLcg = 1;
  gLcgDraws = 0;
  PYRAMID pyramid;
  long gridHeight = 0, gridWidth = 0;
  EXPECT_TRUE(BuildSegmentationPyramid(width, height, pixelDimension, pixels.data(), pyramid, gridHeight, gridWidth,
                                       context, memory));
  EXPECT_EQ(gridHeight, height + 1);
  EXPECT_EQ(gridWidth, width + 1);
  record.draws = gLcgDraws;
  // Times vary; everything else must not.
  record.lines = std::regex_replace(progress.str(), std::regex("[0-9.e+-]+s"), "<t>s");
  return record;
}

// The build that reads its base level from the pixels (any memory policy
// but keep_whole_levels) makes every level, record and line as the one that
// builds the base level's map, with the same draws, for every reduction,
// step string and option, on grey and colour images from 2 by 2 pixels up.
TEST(BuildSegmentationPyramidTest, LevelsFromThePixelGridMatchTheBaseMapsLevels) {
  std::mt19937 generator(11);
  auto image = [&](long width, long height, long dimension, int levels) {
    std::vector<unsigned char> pixels(width * height * dimension);
    for (unsigned char& p : pixels) p = static_cast<unsigned char>((generator() % levels) * (255 / (levels - 1)));
    return pixels;
  };
  const struct Case {
    long width, height, dimension;
    int greyLevels;
    std::int32_t k;
    const char* steps;
    DECIMATION_STRATEGY strategy;
    std::int32_t minSize;
    double fraction;
    double smallFirst = 0.0;
    TIE_ORDER ties = tie_order_index;
  } cases[] = {
      {2, 2, 1, 256, 300, "bc", MIS, 0, 1.0},
      {3, 2, 3, 256, 300, "bc", MIS, 0, 1.0},
      {2, 3, 1, 4, 1, "bc", MIS, 0, 1.0},
      {17, 11, 3, 256, 300, "bc", MIS, 0, 1.0},
      {17, 11, 3, 3, 300, "bc", MIS, 0, 1.0},
      {16, 9, 1, 256, 50, "bc", MIES, 0, 1.0},
      {16, 9, 1, 256, 50, "bc", D3P, 0, 1.0},
      {15, 12, 3, 8, 1000, "r0.3bcr0.5", MIS, 0, 1.0},
      {15, 12, 3, 8, 20, "", MIS, 0, 1.0},
      {15, 12, 1, 256, 20, "c", MIES, 0, 1.0},
      {15, 12, 1, 256, 20, "b", MIS, 0, 1.0},
      {14, 13, 3, 256, 1, "bc", MIS, 6, 1.0},
      {14, 13, 3, 256, 300, "bc", MIS, 0, 0.3},
      {14, 13, 1, 16, 300, "br0.2c", MIES, 3, 0.5},
      {40, 30, 3, 256, 300, "bc", MIS, 0, 1.0},
      // The merge orders: a rank by size from the first step on, ties scattered.
      {14, 13, 3, 256, 300, "bc", MIS, 4, 0.3, 40.0},
      {17, 11, 1, 4, 300, "bc", MIS, 0, 0.5, 0.0, tie_order_scattered},
      {15, 12, 3, 8, 300, "bc", MIES, 3, 0.2, 25.0, tie_order_scattered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.dimension << ", K " << c.k
                                    << ", steps \"" << c.steps << "\", strategy " << c.strategy << ", min size "
                                    << c.minSize << ", fraction " << c.fraction << ", small first " << c.smallFirst
                                    << ", ties " << c.ties);
    const std::vector<unsigned char> pixels = image(c.width, c.height, c.dimension, c.greyLevels);
    CBuildContext context;
    context.mK = c.k;
    context.mStepCommands = c.steps;
    context.mStrategy = c.strategy;
    context.mMinSize = c.minSize;
    context.mMergeFraction = c.fraction;
    context.mSmallFirst = c.smallFirst;
    context.mTieOrder = c.ties;
    colorMode = 0;
    const BuildRecord fromMap = RecordBuild(c.width, c.height, c.dimension, pixels, context, keep_whole_levels);
    const std::int32_t mapColorMode = colorMode;
    ASSERT_GT(fromMap.levels.size(), 0u);
    for (LEVEL_MEMORY memory : {keep_regions_below_top, keep_top_levels}) {
      SCOPED_TRACE(testing::Message() << "memory policy " << memory);
      colorMode = 0;
      const BuildRecord fromGrid = RecordBuild(c.width, c.height, c.dimension, pixels, context, memory);
      EXPECT_EQ(colorMode, mapColorMode);
      ASSERT_EQ(fromGrid.levels.size(), fromMap.levels.size());
      for (std::size_t level = 0; level < fromMap.levels.size(); ++level) {
        EXPECT_TRUE(fromGrid.levels[level] == fromMap.levels[level]) << "level " << level + 1;
      }
      EXPECT_EQ(fromGrid.lines, fromMap.lines);
      EXPECT_EQ(fromGrid.draws, fromMap.draws);
      EXPECT_EQ(fromGrid.scales, fromMap.scales);
    }
  }
}

}  // namespace
