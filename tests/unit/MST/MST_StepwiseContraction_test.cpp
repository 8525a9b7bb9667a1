#include "MST/MST_StepwiseContraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_ContractionLoop.h"
#include "MST/MST_EdgeSelection.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"
#include "support/MapChecker.h"
#include "support/RunFixtures.h"
#include "support/TempFolder.h"

namespace {

using runfixtures::CImageFixture;
using runfixtures::CLevelLine;
using testsupport::TempFolder;
typedef std::vector<INDEX> V;

/// A random source with rand's signature whose numbers the test chooses:
/// rising (1, 2, 3, ...), falling (2147483646, 2147483645, ...) or from a
/// fixed-seed generator; it counts its draws.
struct CTestRandom {
  enum MODE { rising, falling, seeded };
  inline static MODE mode = seeded;
  inline static std::uint64_t state = 1;
  inline static int drawn = 0;

  static void Use(MODE m, std::uint64_t seed = 1) {
    mode = m;
    state = seed;
    drawn = 0;
  }
  static int Draw() {
    ++drawn;
    if (mode == rising) return drawn;
    if (mode == falling) return 2147483647 - drawn;
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>(state >> 33);
  }
};

/// Sends standard output into a string while it lives.
class CCapturedOutput {
 public:
  CCapturedOutput() : mSaved(std::cout.rdbuf(mText.rdbuf())) {}
  ~CCapturedOutput() { std::cout.rdbuf(mSaved); }
  CCapturedOutput(const CCapturedOutput&) = delete;
  CCapturedOutput& operator=(const CCapturedOutput&) = delete;
  std::string Text() const { return mText.str(); }

 private:
  std::ostringstream mText;
  std::streambuf* mSaved;
};

/// Sets the global k while it lives.
class CScopedK {
 public:
  explicit CScopedK(std::int32_t value) : mSaved(k) { k = value; }
  ~CScopedK() { k = mSaved; }
  CScopedK(const CScopedK&) = delete;
  CScopedK& operator=(const CScopedK&) = delete;

 private:
  std::int32_t mSaved;
};

const char* Label(DECIMATION_STRATEGY strategy) {
  return strategy == MIES ? "MIES" : strategy == D3P ? "D3P" : "MIS";
}

/// The base face of the pixel in column x and row y.
INDEX PixelFace(long x, long y, long width) { return x == 0 && y == 0 ? 0 : static_cast<INDEX>(y * width + x + 1); }

/// The packed colour of pixel p of an image.
INDEX PackedPixel(const CImageFixture& image, long p) {
  const unsigned char* s = &image.pixels[p * image.pixelDimension];
  return image.pixelDimension == 3 ? s[0] | s[1] << 8 | s[2] << 16 : s[0] | s[0] << 8 | s[0] << 16;
}

V Change(const PYRAMID& pyramid, MAP::ELEMENT_TYPE etype, long from, long to) {
  V result;
  pyramid.GetLevelToLevelIndexChange(etype, from, to, result);
  return result;
}

/// An edge with faces a and b on its sides, or -1.
INDEX EdgeBetween(const MAP& map, INDEX a, INDEX b) {
  for (INDEX d = 0; d < map.DartCount(); ++d) {
    if (map.GetFaceForDart(d) == a && map.GetFaceForDart(map.Alpha(d)) == b) return map.GetEdgeForDart(d);
  }
  return -1;
}

/// A pyramid with the base level of an image, and the folder that receives
/// the segment-index files and their list.
struct CBuild {
  PYRAMID pyramid;
  long gridHeight = 0;
  long gridWidth = 0;
  TempFolder dir;
  std::string pattern = dir.File("lv_%02d.pgm");

  std::string SegmentIndexName(long level) const {
    char name[64];
    std::snprintf(name, sizeof name, "lv_%02ld.pgm.bsi", level);
    return name;
  }
};

void InitBase(CBuild& build, const CImageFixture& image) {
  ASSERT_TRUE(build.dir.Ok());
  build.pyramid.Reset(true, false, true, false, false);
  ASSERT_TRUE(InitPyramidFromImage(build.pyramid, image.width, image.height, image.pixelDimension,
                                   image.pixels.data(), build.gridHeight, build.gridWidth));
}

/// Checks the levels from firstNew to the top, added by stepwise contraction
/// with `output` as what it printed: one progress line each, numbered from
/// firstNew, with the strategy's label and the level's face count; a valid
/// map; a segment-index file that holds every pixel's face at that level and
/// is listed in order. Returns the face counts of the lines.
std::vector<long> CheckAddedLevels(const CBuild& build, long firstNew, const std::string& output,
                                   DECIMATION_STRATEGY strategy) {
  const PYRAMID& pyramid = build.pyramid;
  const std::vector<std::string> lines = testsupport::Lines(output);
  EXPECT_EQ(static_cast<long>(lines.size()), pyramid.LevelCount() - firstNew) << output;
  std::vector<long> facesLeft;
  std::string list;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const long level = firstNew + static_cast<long>(i);
    SCOPED_TRACE(testing::Message() << "level " << level);
    CLevelLine line;
    EXPECT_TRUE(runfixtures::ParseLevelLine(lines[i], line)) << lines[i];
    if (level >= pyramid.LevelCount()) break;
    EXPECT_EQ(line.level, level);
    EXPECT_EQ(line.label, Label(strategy));
    const MAP& map = pyramid.GetMapAtLevel(level);
    EXPECT_EQ(line.facesLeft, map.FaceCount());
    facesLeft.push_back(line.facesLeft);
    EXPECT_TRUE(testsupport::MapIsValid(map));

    segmentation::SEGMENTATION grid;
    EXPECT_EQ(segmentation::CImageSegmentationIndexFile::Load(
                  build.dir.File(build.SegmentIndexName(level)).c_str(), grid),
              1);
    const V faces = Change(pyramid, MAP::face, 0, level);
    const long width = build.gridWidth - 1, height = build.gridHeight - 1;
    V expected;
    for (long y = 0; y < height; ++y) {
      for (long x = 0; x < width; ++x) expected.push_back(faces[PixelFace(x, y, width)]);
    }
    EXPECT_EQ(grid.Width(), width);
    EXPECT_EQ(grid.Height(), height);
    EXPECT_EQ(grid.Indexes(), expected);
    list += build.SegmentIndexName(level) + "\n";
  }
  EXPECT_EQ(testsupport::ReadFile(build.dir.File("lv_00.pgm.sil")), list);
  return facesLeft;
}

/// Runs the stepwise contraction on the top level with the given marks and
/// checks what it added; returns the face counts of its progress lines.
std::vector<long> Contract(CBuild& build, const std::vector<bool>& marks, DECIMATION_STRATEGY strategy) {
  const long firstNew = build.pyramid.LevelCount();
  EXPECT_EQ(pCurrentKernel, nullptr);
  std::string output;
  {
    CCapturedOutput captured;
    DoStepwiseContraction(build.pyramid, marks, strategy, build.pattern.c_str(), static_cast<int>(build.gridHeight),
                          static_cast<int>(build.gridWidth), &CTestRandom::Draw);
    output = captured.Text();
  }
  EXPECT_EQ(pCurrentKernel, nullptr);
  return CheckAddedLevels(build, firstNew, output, strategy);
}

TEST(DoStepwiseContractionTest, SingleMarkedEdgeAddsOneLevelWithEveryStrategy) {
  const CImageFixture image = runfixtures::NoisyGrey(5, 4);
  // Pixel pairs (column, row) whose shared edge is the only mark.
  const struct Pair {
    long x1, y1, x2, y2;
  } pairs[] = {{0, 0, 1, 0}, {2, 1, 2, 2}, {4, 3, 3, 3}, {0, 2, 0, 3}};
  for (DECIMATION_STRATEGY strategy : {MIS, MIES, D3P}) {
    for (const Pair& pair : pairs) {
      SCOPED_TRACE(testing::Message() << Label(strategy) << ", pixels (" << pair.x1 << ", " << pair.y1 << ") and ("
                                      << pair.x2 << ", " << pair.y2 << ")");
      CBuild build;
      ASSERT_NO_FATAL_FAILURE(InitBase(build, image));
      const MAP& base = build.pyramid.GetTopMap();
      const INDEX a = PixelFace(pair.x1, pair.y1, image.width), b = PixelFace(pair.x2, pair.y2, image.width);
      const INDEX edge = EdgeBetween(base, a, b);
      ASSERT_GE(edge, 0);
      std::vector<bool> marks(base.EdgeCount(), false);
      marks[edge] = true;

      CTestRandom::Use(CTestRandom::seeded);
      const std::vector<long> faces = Contract(build, marks, strategy);
      ASSERT_EQ(build.pyramid.LevelCount(), 2);
      EXPECT_EQ(faces, std::vector<long>{image.width * image.height});
      // MIS draws one number per touched face, MIES one per marked edge.
      EXPECT_EQ(CTestRandom::drawn, strategy == MIES ? 1 : 2);

      // The two faces became one, every other face stays on its own.
      const V change = Change(build.pyramid, MAP::face, 0, 1);
      EXPECT_EQ(change[a], change[b]);
      std::set<INDEX> others;
      for (INDEX f = 0; f < base.FaceCount(); ++f) {
        if (f != b) others.insert(change[f]);
      }
      EXPECT_EQ(others.size(), static_cast<std::size_t>(base.FaceCount() - 1));
    }
  }
}

TEST(DoStepwiseContractionTest, ChainOfMarksTakesPassesUntilNoMarkIsLeftExceptUnderD3P) {
  // A uniform 5 by 2 image; the four edges between the pixels of row 0 are
  // marked, a chain of the faces 0, 2, 3, 4, 5 (in this order of positions).
  const CImageFixture image{"flat.pgm", 5, 2, 1, std::vector<unsigned char>(10, 50)};
  // With rising numbers the last active face of the chain is its only local
  // maximum: one merge per pass. With falling numbers the first face absorbs
  // the second, the third the fourth, and the fifth finds only an absorbed
  // neighbour. Under D3P the marks left after the single pass are dropped.
  const struct Case {
    DECIMATION_STRATEGY strategy;
    CTestRandom::MODE numbers;
    std::vector<long> facesLeft;  // empty: not worked out here
    int draws;                    // -1: not worked out here
    const char* row0;             // same letter = same region at the top
  } cases[] = {
      {MIS, CTestRandom::rising, {10, 9, 8, 7}, 5 + 4 + 3 + 2, "aaaaa"},
      {MIS, CTestRandom::falling, {9, 8, 7}, 5 + 3 + 2, "aaaaa"},
      {D3P, CTestRandom::rising, {10}, 5, "abcdd"},
      {D3P, CTestRandom::falling, {9}, 5, "aabbc"},
      {MIES, CTestRandom::rising, {}, -1, "aaaaa"},
      {MIES, CTestRandom::falling, {}, -1, "aaaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Label(c.strategy) << (c.numbers == CTestRandom::rising ? ", rising" : ", falling"));
    CBuild build;
    ASSERT_NO_FATAL_FAILURE(InitBase(build, image));
    const MAP& base = build.pyramid.GetTopMap();
    std::vector<bool> marks(base.EdgeCount(), false);
    for (long x = 0; x + 1 < image.width; ++x) {
      const INDEX edge = EdgeBetween(base, PixelFace(x, 0, image.width), PixelFace(x + 1, 0, image.width));
      ASSERT_GE(edge, 0);
      marks[edge] = true;
    }
    CTestRandom::Use(c.numbers);
    const std::vector<long> faces = Contract(build, marks, c.strategy);
    if (!c.facesLeft.empty()) {
      EXPECT_EQ(faces, c.facesLeft);
    }
    if (c.draws >= 0) {
      EXPECT_EQ(CTestRandom::drawn, c.draws);
    }
    ASSERT_FALSE(faces.empty());
    for (std::size_t i = 1; i < faces.size(); ++i) EXPECT_LT(faces[i], faces[i - 1]);

    const long top = build.pyramid.LevelCount() - 1;
    const V change = Change(build.pyramid, MAP::face, 0, top);
    std::map<char, INDEX> regionOfLetter;
    std::set<INDEX> row0Regions;
    for (long x = 0; x < image.width; ++x) {
      const INDEX region = change[PixelFace(x, 0, image.width)];
      auto inserted = regionOfLetter.insert({c.row0[x], region});
      EXPECT_EQ(inserted.first->second, region) << "column " << x;
      row0Regions.insert(region);
    }
    EXPECT_EQ(row0Regions.size(), regionOfLetter.size()) << "two letters share a region";
    std::set<INDEX> row1Regions;
    for (long x = 0; x < image.width; ++x) row1Regions.insert(change[PixelFace(x, 1, image.width)]);
    EXPECT_EQ(row1Regions.size(), static_cast<std::size_t>(image.width));
    for (INDEX region : row1Regions) EXPECT_EQ(row0Regions.count(region), 0u);
  }
}

TEST(DoStepwiseContractionDeathTest, MarksOfAnotherLevelStopTheProgram) {
  CBuild build;
  ASSERT_NO_FATAL_FAILURE(InitBase(build, runfixtures::NoisyGrey(3, 3)));
  std::vector<bool> marks(build.pyramid.GetTopMap().EdgeCount() + 1, true);
  EXPECT_DEATH(
      {
        CCapturedOutput quiet;
        DoStepwiseContraction(build.pyramid, marks, MIS, build.pattern.c_str(), static_cast<int>(build.gridHeight),
                              static_cast<int>(build.gridWidth), &CTestRandom::Draw);
      },
      "map\\.EdgeCount\\(\\)==edgeMarkedForRemoval\\.size\\(\\)");
}

/// One pyramid to build: the input, the strategy, the step commands.
struct CPyramidCase {
  CImageFixture image;
  DECIMATION_STRATEGY strategy;
  const char* commands;
};

std::vector<CPyramidCase> PyramidCases() {
  using runfixtures::Sample;
  return {
      {Sample("chelsea_48x32.ppm"), MIS, "bc"},
      {Sample("camera_48x48.pgm"), MIES, "bc"},
      {runfixtures::NoisyGrey(16, 12), D3P, "bc"},
      {runfixtures::NoisyColour(15, 10), MIS, ""},
      {Sample("clock_64x48.pgm"), D3P, "r0.3bc"},
      {runfixtures::NoisyColour(12, 9), MIES, "c"},
      {runfixtures::TwoHalves(8, 6), MIS, "b"},
  };
}

/// The order 0, 1, ..., n-1 shuffled by a fixed generator (not the build's).
std::vector<long> Shuffled(long n, std::uint32_t seed) {
  std::vector<long> order;
  for (long i = 0; i < n; ++i) order.push_back(i);
  for (long i = n - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i], order[(seed >> 8) % (i + 1)]);
  }
  return order;
}

TEST(GetBaseToLevelFaceChangeTest, EqualsTheComposedChangeInAnyOrderWhileThePyramidGrows) {
  // One pyramid for all builds: a Reset must drop whatever was kept of the
  // build before.
  PYRAMID pyramid;
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string pattern = dir.File("lv_%02d.pgm");
  CTestRandom::Use(CTestRandom::seeded, 7);
  // With link chains kept, a level's record points a merged face at the face
  // it merged into, not at the survivor.
  for (const bool keepLinkChains : {false, true})
  for (const CPyramidCase& c : PyramidCases()) {
    SCOPED_TRACE(testing::Message() << c.image.name << " " << c.image.width << "x" << c.image.height << ", "
                                    << Label(c.strategy) << ", commands \"" << c.commands << "\""
                                    << (keepLinkChains ? ", link chains kept" : ""));
    ASSERT_FALSE(c.image.pixels.empty());
    CScopedK scopedK(300);
    CCapturedOutput quiet;
    pyramid.Reset(true, false, true, false, keepLinkChains);
    long gridHeight = 0, gridWidth = 0;
    ASSERT_TRUE(InitPyramidFromImage(pyramid, c.image.width, c.image.height, c.image.pixelDimension,
                                     c.image.pixels.data(), gridHeight, gridWidth));
    bool more = true;
    for (int step = 0; more; ++step) {
      more = DoContraction(pyramid, pattern.c_str(), static_cast<int>(gridHeight), static_cast<int>(gridWidth),
                           c.commands, c.strategy, &CTestRandom::Draw);
      EXPECT_EQ(pCurrentKernel, nullptr);
      // Ask for every level in a shuffled order, then from the top down.
      std::vector<long> order = Shuffled(pyramid.LevelCount(), static_cast<std::uint32_t>(step) + 1);
      for (long level = pyramid.LevelCount() - 1; level >= 0; --level) order.push_back(level);
      for (long level : order) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", level " << level);
        V incremental;
        pyramid.GetBaseToLevelFaceChange(level, incremental);
        ASSERT_EQ(incremental, Change(pyramid, MAP::face, 0, level));
      }
    }
    EXPECT_GT(pyramid.LevelCount(), 2);
  }
}

/// Adds a level on which the two faces of the top map's first candidate edge
/// merge, without asking the pyramid for any face change.
void AddQuietMergeLevel(PYRAMID& pyramid) {
  MAP* level = new MAP(&pyramid.GetTopMap(), true, pyramid.mTrackIndexChangeFor, pyramid.mKeepLinkChains);
  pyramid.AddLevel(level);
  std::vector<bool> marks;
  MarkCandidateEdges(*level, marks);
  const auto first = std::find(marks.begin(), marks.end(), true);
  ASSERT_NE(first, marks.end());
  REMOVAL_KERNEL kernel(*level);
  kernel.AddDart(level->GetDartForEdge(static_cast<INDEX>(first - marks.begin())));
  pCurrentKernel = &kernel;
  level->ApplyKernel(kernel);
  pCurrentKernel = nullptr;
}

TEST(GetBaseToLevelFaceChangeTest, ResetDropsTheChangeKeptForTheLevelsBefore) {
  PYRAMID pyramid;
  for (const CImageFixture& image : {runfixtures::NoisyGrey(6, 5), runfixtures::NoisyGrey(4, 3)}) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    pyramid.Reset(true, false, true, false, false);
    long gridHeight = 0, gridWidth = 0;
    ASSERT_TRUE(InitPyramidFromImage(pyramid, image.width, image.height, image.pixelDimension, image.pixels.data(),
                                     gridHeight, gridWidth));
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(AddQuietMergeLevel(pyramid));
    // The first question after the build is about the top, then one below it.
    for (long level : {4, 3}) {
      V incremental;
      pyramid.GetBaseToLevelFaceChange(level, incremental);
      EXPECT_EQ(incremental, Change(pyramid, MAP::face, 0, level)) << "level " << level;
    }
  }
}

/// The truncated mean of the packed colours `sums` (per channel) over `size`.
INDEX PackedMean(const std::int64_t (&sums)[3], std::int64_t size) {
  INDEX color = 0;
  for (int c = 0; c < 3; ++c) color |= static_cast<INDEX>(sums[c] / size) << (8 * c);
  return color;
}

/// Checks one level against the level below (or, for level 0, the pixels):
/// a valid map; the background face with zero data and no pixel; every other
/// face a non-empty 4-connected set of pixels whose count is its mSize; and
/// the data of the merge rule: a face that merged nothing keeps the data it
/// had, a merged face gets the truncated size-weighted mean of the merged
/// colours, the total size, and as internal contrast the largest of the
/// merged internal contrasts and of the weights of the edges with merged
/// faces on both sides.
void CheckLevel(const PYRAMID& pyramid, long level, const CImageFixture& image) {
  const MAP& map = pyramid.GetMapAtLevel(level);
  ASSERT_TRUE(testsupport::MapIsValid(map));
  const long width = image.width, height = image.height;
  V pixelFace;  // face of every pixel, row by row
  {
    V baseToLevel;
    pyramid.GetBaseToLevelFaceChange(level, baseToLevel);
    for (long p = 0; p < width * height; ++p) pixelFace.push_back(baseToLevel[PixelFace(p % width, p / width, width)]);
    EXPECT_EQ(baseToLevel[1], map.GetBackgroundFace());
  }
  const INDEX background = map.GetBackgroundFace();
  const FACETYPE& backgroundData = map.GetFaceData(background);
  EXPECT_EQ(backgroundData.mColor, 0);
  EXPECT_EQ(backgroundData.mSize, 0);
  EXPECT_EQ(backgroundData.mInternalContrast, 0.0);

  // Sizes, and 4-connectedness by a flood fill from each face's first pixel.
  std::vector<INDEX> pixelCount(map.FaceCount(), 0);
  for (INDEX f : pixelFace) {
    ASSERT_TRUE(f >= 0 && f < map.FaceCount() && f != background) << "face " << f;
    ++pixelCount[f];
  }
  std::vector<INDEX> reached(map.FaceCount(), 0);
  std::vector<bool> seen(width * height, false);
  for (long p = 0; p < width * height; ++p) {
    if (seen[p]) continue;
    std::vector<long> stack = {p};
    seen[p] = true;
    while (!stack.empty()) {
      const long q = stack.back();
      stack.pop_back();
      ++reached[pixelFace[q]];
      const long x = q % width, y = q / width;
      const long neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : neighbours) {
        if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height) continue;
        const long r = n[1] * width + n[0];
        if (!seen[r] && pixelFace[r] == pixelFace[q]) {
          seen[r] = true;
          stack.push_back(r);
        }
      }
    }
    EXPECT_EQ(reached[pixelFace[p]], pixelCount[pixelFace[p]]) << "face " << pixelFace[p] << " is not connected";
  }
  std::int64_t total = 0;
  for (INDEX f = 0; f < map.FaceCount(); ++f) {
    if (f == background) continue;
    EXPECT_GT(pixelCount[f], 0) << "face " << f;
    EXPECT_EQ(map.GetFaceData(f).mSize, pixelCount[f]) << "face " << f;
    total += map.GetFaceData(f).mSize;
  }
  EXPECT_EQ(total, width * height);

  // Against the pixels: each merge truncates a mean of means already
  // truncated, so a channel lies below the truncated mean of the region's
  // pixels by less than one per level above the first (exact at levels 0, 1).
  std::vector<std::int64_t> pixelSums(3 * map.FaceCount(), 0);
  for (long p = 0; p < width * height; ++p) {
    for (int c = 0; c < 3; ++c) pixelSums[3 * pixelFace[p] + c] += (PackedPixel(image, p) >> (8 * c)) & 0xff;
  }
  for (INDEX f = 0; f < map.FaceCount(); ++f) {
    if (f == background) continue;
    for (int c = 0; c < 3; ++c) {
      const std::int64_t below = pixelSums[3 * f + c] / pixelCount[f] - ((map.GetFaceData(f).mColor >> (8 * c)) & 0xff);
      EXPECT_TRUE(below >= 0 && below <= std::max(level - 1, 0L))
          << "face " << f << ", channel " << c << ": " << below << " below the truncated pixel mean";
    }
  }

  if (level == 0) {
    for (long p = 0; p < width * height; ++p) {
      const FACETYPE& data = map.GetFaceData(pixelFace[p]);
      EXPECT_EQ(data.mColor, PackedPixel(image, p)) << "pixel " << p;
      EXPECT_EQ(data.mInternalContrast, 0.0) << "pixel " << p;
    }
    return;
  }

  // The merge rule, replayed from the level below.
  const MAP& below = pyramid.GetMapAtLevel(level - 1);
  const V up = Change(pyramid, MAP::face, level - 1, level);
  std::vector<std::vector<INDEX>> groups(map.FaceCount());
  for (INDEX f = 0; f < below.FaceCount(); ++f) {
    ASSERT_TRUE(up[f] >= 0 && up[f] < map.FaceCount()) << "face " << f << " of the level below";
    groups[up[f]].push_back(f);
  }
  std::vector<double> insideWeight(map.FaceCount(), -1.0);  // heaviest edge with the group on both sides
  for (INDEX e = 0; e < below.EdgeCount(); ++e) {
    const INDEX d = below.GetDartForEdge(e);
    const INDEX g = up[below.GetFaceForDart(d)];
    if (g == up[below.GetFaceForDart(below.Alpha(d))]) insideWeight[g] = std::max(insideWeight[g], below.GetEdgeData(e));
  }
  for (INDEX g = 0; g < map.FaceCount(); ++g) {
    SCOPED_TRACE(testing::Message() << "face " << g);
    ASSERT_FALSE(groups[g].empty());
    const FACETYPE& data = map.GetFaceData(g);
    if (groups[g].size() == 1) {
      const FACETYPE& old = below.GetFaceData(groups[g].front());
      EXPECT_EQ(data.mColor, old.mColor);
      EXPECT_EQ(data.mSize, old.mSize);
      EXPECT_EQ(data.mInternalContrast, old.mInternalContrast);
      continue;
    }
    std::int64_t sums[3] = {0, 0, 0}, size = 0;
    double contrast = insideWeight[g];
    for (INDEX f : groups[g]) {
      const FACETYPE& old = below.GetFaceData(f);
      for (int c = 0; c < 3; ++c) sums[c] += static_cast<std::int64_t>((old.mColor >> (8 * c)) & 0xff) * old.mSize;
      size += old.mSize;
      contrast = std::max(contrast, old.mInternalContrast);
    }
    EXPECT_EQ(data.mColor, PackedMean(sums, size));
    EXPECT_EQ(data.mSize, size);
    EXPECT_EQ(data.mInternalContrast, contrast);
  }
}

TEST(BuildSegmentationPyramidTest, EveryLevelIsAValidMapWhoseRegionsFollowTheMergeRule) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string pattern = dir.File("lv_%02d.pgm");
  CTestRandom::Use(CTestRandom::seeded, 3);
  for (const CPyramidCase& c : PyramidCases()) {
    SCOPED_TRACE(testing::Message() << c.image.name << " " << c.image.width << "x" << c.image.height << ", "
                                    << Label(c.strategy) << ", commands \"" << c.commands << "\"");
    ASSERT_FALSE(c.image.pixels.empty());
    CScopedK scopedK(k);
    PYRAMID pyramid;
    long gridHeight = 0, gridWidth = 0;
    {
      CCapturedOutput quiet;
      ASSERT_TRUE(BuildSegmentationPyramid(c.image.width, c.image.height, c.image.pixelDimension,
                                           c.image.pixels.data(), 300, pyramid, gridHeight, gridWidth, c.strategy,
                                           pattern.c_str(), c.commands, &CTestRandom::Draw));
    }
    EXPECT_EQ(pCurrentKernel, nullptr);
    EXPECT_EQ(gridHeight, c.image.height + 1);
    EXPECT_EQ(gridWidth, c.image.width + 1);
    EXPECT_GT(pyramid.LevelCount(), 2);
    for (long level = 0; level < pyramid.LevelCount(); ++level) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      ASSERT_NO_FATAL_FAILURE(CheckLevel(pyramid, level, c.image));
    }
  }
}

}  // namespace
