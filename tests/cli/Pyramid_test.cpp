// Whole pyramid builds of the real program on the small bundled samples and
// on synthetic images: repeatability, the progress lines, the files of every
// level and how they fit together, and the effect of the step commands.

#include "cli/CliRun.h"
#include "image/image.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"
#include "support/RunFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::CTempDir;
using runfixtures::CImageFixture;
using runfixtures::CLevelLine;

/// An input file: its name, bytes and size.
struct CInput {
  std::string name;
  std::string bytes;
  long width = 0;
  long height = 0;
};

CInput SampleInput(const std::string& name) {
  const CImageFixture image = runfixtures::Sample(name);
  EXPECT_FALSE(image.pixels.empty()) << name;
  return {name, testsupport::ReadFile(runfixtures::SamplePath(name)), image.width, image.height};
}
CInput SyntheticInput(const CImageFixture& image) { return {image.name, image.Pnm(), image.width, image.height}; }

std::string Extension(const CInput& input) { return input.name.substr(input.name.rfind('.')); }

/// Name of the level image of `level`: the pattern o_%02d plus the input's extension.
std::string LevelImage(const CInput& input, long level) {
  char name[32];
  std::snprintf(name, sizeof name, "o_%02ld", level);
  return name + Extension(input);
}

/// What one run left behind.
struct COutputs {
  int status = -1;
  /// The lines the build printed, between "Step Commands:" and " Total
  /// time:", as printed and with the times of the progress lines masked.
  std::vector<std::string> printed;
  std::vector<std::string> build;
  /// Every file the run wrote, by name, with its bytes.
  std::map<std::string, std::string> files;
  /// The folder of the run, with the input and the files.
  std::unique_ptr<CTempDir> dir;
};

/// Runs the program on the input in a fresh folder, with the output pattern
/// o_%02d.<extension of the input> and then the options.
COutputs RunBuild(const CInput& input, const std::vector<std::string>& options) {
  COutputs outputs;
  outputs.dir = std::make_unique<CTempDir>();
  const CTempDir& dir = *outputs.dir;
  EXPECT_TRUE(dir.Ok());
  testsupport::WriteFile(dir.File(input.name), input.bytes);
  std::vector<std::string> args = {input.name, "o_%02d" + Extension(input)};
  args.insert(args.end(), options.begin(), options.end());
  const cli_test::CRun run = cli_test::RunQuarrow(dir, args);
  outputs.status = run.status;

  bool inBuild = false;
  for (const std::string& line : testsupport::Lines(run.out)) {
    if (line.rfind(" Total time:", 0) == 0) break;
    if (inBuild) {
      outputs.printed.push_back(line);
      CLevelLine level;
      outputs.build.push_back(runfixtures::ParseLevelLine(line, level) ? level.Masked() : line);
    }
    if (line.rfind("Step Commands: ", 0) == 0) inBuild = true;
  }
  EXPECT_TRUE(inBuild) << run.out;
  for (const std::string& name : dir.Names()) {
    if (name != input.name) outputs.files[name] = testsupport::ReadFile(dir.File(name));
  }
  return outputs;
}

/// The progress lines grouped by contraction step: one group per "*" line.
std::vector<std::vector<CLevelLine>> Steps(const COutputs& run) {
  std::vector<std::vector<CLevelLine>> steps;
  for (const std::string& line : run.printed) {
    CLevelLine level;
    if (line == "*") {
      steps.emplace_back();
    } else if (!steps.empty() && runfixtures::ParseLevelLine(line, level)) {
      steps.back().push_back(level);
    } else {
      ADD_FAILURE() << "unexpected line \"" << line << "\"";
    }
  }
  return steps;
}

std::vector<CLevelLine> Levels(const std::vector<std::vector<CLevelLine>>& steps) {
  std::vector<CLevelLine> levels;
  for (const auto& step : steps) levels.insert(levels.end(), step.begin(), step.end());
  return levels;
}

/// The segment indexes of one level, row by row.
std::vector<INDEX> SegmentIndexes(const COutputs& run, const CInput& input, long level) {
  segmentation::SEGMENTATION grid;
  EXPECT_EQ(segmentation::CImageSegmentationIndexFile::Load(
                run.dir->File(LevelImage(input, level) + ".bsi").c_str(), grid),
            1)
      << "level " << level;
  return grid.Indexes();
}

/// Checks that the files of the levels fit together, level by level: the
/// regions of a level are unions of those of the level below; there are as
/// many as the progress line says, less the background face, which holds no
/// pixel; and each region shows the truncated mean of what the level below
/// shows over its pixels, which is what the merge rule makes of the merged
/// regions' colours and sizes.
void ExpectLevelsFitTogether(const COutputs& run, const CInput& input, const std::vector<CLevelLine>& levels) {
  image::TImage<unsigned char> below;
  ASSERT_TRUE(image::LoadImage(run.dir->File(input.name).c_str(), below));
  const long width = below.Width(), height = below.Height(), dimension = below.PixelDimension();
  std::vector<INDEX> belowRegions(width * height);  // level 0: one region per pixel
  for (long p = 0; p < width * height; ++p) belowRegions[p] = static_cast<INDEX>(p);

  for (const CLevelLine& level : levels) {
    SCOPED_TRACE(testing::Message() << "level " << level.level);
    image::TImage<unsigned char> shown;
    ASSERT_TRUE(image::LoadImage(run.dir->File(LevelImage(input, level.level)).c_str(), shown));
    ASSERT_EQ(shown.Width(), width);
    ASSERT_EQ(shown.Height(), height);
    ASSERT_EQ(shown.PixelDimension(), dimension);
    const std::vector<INDEX> regions = SegmentIndexes(run, input, level.level);
    ASSERT_EQ(static_cast<long>(regions.size()), width * height);

    std::map<INDEX, INDEX> up;  // region below -> region at this level
    std::map<INDEX, std::vector<long>> pixelsOf;
    for (long p = 0; p < width * height; ++p) {
      ASSERT_TRUE(regions[p] >= 0 && regions[p] < level.facesLeft) << "pixel " << p << ": " << regions[p];
      const auto inserted = up.insert({belowRegions[p], regions[p]});
      ASSERT_EQ(inserted.first->second, regions[p]) << "pixel " << p << " leaves its region of the level below";
      pixelsOf[regions[p]].push_back(p);
    }
    EXPECT_EQ(static_cast<long>(pixelsOf.size()), level.facesLeft - 1);
    for (const auto& region : pixelsOf) {
      for (long c = 0; c < dimension; ++c) {
        long sum = 0;
        for (long p : region.second) sum += below.Data()[p * dimension + c];
        const long mean = sum / static_cast<long>(region.second.size());
        for (long p : region.second) {
          ASSERT_EQ(static_cast<long>(shown.Data()[p * dimension + c]), mean)
              << "region " << region.first << ", pixel " << p << ", channel " << c;
        }
      }
    }
    below = shown;
    belowRegions = regions;
  }
}

/// Checks one run of a connected image: exit status 0; one "*" line per
/// contraction step, each followed by the progress lines of its levels (one
/// exactly under D3P) except the last, which stands alone; levels numbered
/// from 1 without gaps, with the strategy's label and ever fewer faces; one
/// level image and one segment-index file per level and nothing else but
/// the list file, which names the segment-index files in order; and level
/// files that fit together. Returns the steps.
std::vector<std::vector<CLevelLine>> ExpectWellFormed(const COutputs& run, const CInput& input,
                                                      const std::string& label) {
  EXPECT_EQ(run.status, 0);
  const std::vector<std::vector<CLevelLine>> steps = Steps(run);
  EXPECT_FALSE(steps.empty());
  for (std::size_t s = 0; s < steps.size(); ++s) {
    SCOPED_TRACE(testing::Message() << "step " << s + 1 << " of " << steps.size());
    if (s + 1 == steps.size()) {
      EXPECT_TRUE(steps[s].empty());
    } else if (label == "D3P") {
      EXPECT_EQ(steps[s].size(), 1u);
    } else {
      EXPECT_FALSE(steps[s].empty());
    }
  }

  const std::vector<CLevelLine> levels = Levels(steps);
  const std::string listName = "o_00" + Extension(input) + ".sil";
  std::set<std::string> expectedFiles;
  std::string list;
  long facesBelow = input.width * input.height + 1;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const long level = static_cast<long>(i) + 1;
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_EQ(levels[i].level, level);
    EXPECT_EQ(levels[i].label, label);
    EXPECT_LT(levels[i].facesLeft, facesBelow);
    facesBelow = levels[i].facesLeft;
    expectedFiles.insert({listName, LevelImage(input, level), LevelImage(input, level) + ".bsi"});
    list += LevelImage(input, level) + ".bsi\n";
  }
  std::set<std::string> written;
  for (const auto& file : run.files) written.insert(file.first);
  EXPECT_EQ(written, expectedFiles);
  if (!levels.empty()) {
    EXPECT_EQ(run.files.at(listName), list);
  }
  ExpectLevelsFitTogether(run, input, levels);
  return steps;
}

/// The label of the strategy the options choose.
std::string LabelOf(const std::vector<std::string>& options) {
  bool mies = false, d3p = false;
  for (const std::string& option : options) {
    if (option == "-s") break;
    mies = mies || option == "-m";
    d3p = d3p || option == "-d";
  }
  return d3p ? "D3P" : mies ? "MIES" : "MIS";
}

struct CRunCase {
  CInput input;
  std::vector<std::string> options;
};

std::string Describe(const CRunCase& c) {
  std::string text = c.input.name;
  for (const std::string& option : c.options) text += " '" + option + "'";
  return text;
}

TEST(PyramidCliTest, RunsRepeatByteForByteAndDescribeEveryLevel) {
  using runfixtures::NoisyColour;
  using runfixtures::NoisyGrey;
  std::vector<CRunCase> cases;
  for (const std::string& name : runfixtures::SmallSamples()) cases.push_back({SampleInput(name), {}});
  cases.push_back({SampleInput("chelsea_48x32.ppm"), {"-m"}});
  cases.push_back({SampleInput("camera_48x48.pgm"), {"-d"}});
  cases.push_back({SampleInput("coffee_60x40.ppm"), {"-m", "-d"}});
  cases.push_back({SampleInput("rocket_64x43.ppm"), {"150", "-m", "-s", "r0.5bc"}});
  cases.push_back({SampleInput("clock_64x48.pgm"), {"-s", "c"}});
  cases.push_back({SyntheticInput(runfixtures::TwoHalves(8, 6)), {}});
  cases.push_back({SyntheticInput(NoisyGrey(9, 7)), {"40", "-s"}});
  cases.push_back({SyntheticInput(NoisyColour(10, 8)), {"-d", "-s", "b"}});
  cases.push_back({SyntheticInput(NoisyGrey(2, 2)), {}});
  for (const CRunCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    const COutputs first = RunBuild(c.input, c.options);
    const COutputs second = RunBuild(c.input, c.options);
    EXPECT_EQ(first.build, second.build);
    EXPECT_TRUE(first.files == second.files) << "the files of the two runs differ";
    const auto steps = ExpectWellFormed(first, c.input, LabelOf(c.options));
    EXPECT_FALSE(Levels(steps).empty());
  }
}

TEST(PyramidCliTest, CommandStringsThatRunTheSameCommandsGiveTheSameFiles) {
  const struct Case {
    CInput input;
    std::vector<std::string> options, same;
  } cases[] = {
      {SampleInput("chelsea_48x32.ppm"), {"-s", "BC"}, {"-s", "bc"}},
      {SampleInput("camera_48x48.pgm"), {"-m", "-s", "bcb"}, {"-m"}},
      {SampleInput("clock_64x48.pgm"), {"-s", "b5c"}, {"-s", "bc"}},
      {SampleInput("coffee_60x40.ppm"), {"-d", "-s", "xbc"}, {"-d", "-s"}},
      {SyntheticInput(runfixtures::NoisyColour(10, 8)), {"-s", "xbc"}, {"-s"}},
      {SampleInput("rocket_64x43.ppm"), {"-s", "cb"}, {"-s", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe({c.input, c.options}));
    const COutputs run = RunBuild(c.input, c.options);
    const COutputs same = RunBuild(c.input, c.same);
    EXPECT_GT(run.files.size(), 1u);
    EXPECT_EQ(run.build, same.build);
    EXPECT_TRUE(run.files == same.files) << "the files differ";
  }
}

TEST(PyramidCliTest, RandomFilteringWithProbabilityZeroKeepsEveryMark) {
  // r0 clears no mark, so the first step removes the same edges as under
  // "bc" and ends with the same regions. The numbers it draws (one per mark)
  // change the order in which the passes remove them, so the levels between
  // may differ.
  for (const CInput& input : {SampleInput("chelsea_48x32.ppm"), SampleInput("clock_64x48.pgm")}) {
    for (const std::vector<std::string>& strategy : {std::vector<std::string>{}, std::vector<std::string>{"-m"}}) {
      SCOPED_TRACE(Describe({input, strategy}));
      std::vector<std::string> r0 = strategy, bc = strategy;
      r0.insert(r0.end(), {"-s", "r0bc"});
      bc.insert(bc.end(), {"-s", "bc"});
      const COutputs filtered = RunBuild(input, r0);
      const COutputs plain = RunBuild(input, bc);
      const auto filteredSteps = ExpectWellFormed(filtered, input, LabelOf(r0));
      const auto plainSteps = ExpectWellFormed(plain, input, LabelOf(bc));
      ASSERT_GE(filteredSteps.size(), 2u);
      ASSERT_GE(plainSteps.size(), 2u);
      const CLevelLine& a = filteredSteps[0].back();
      const CLevelLine& b = plainSteps[0].back();
      EXPECT_EQ(a.facesLeft, b.facesLeft);
      // The same partition of the pixels, whatever the region indexes.
      const std::vector<INDEX> regionsA = SegmentIndexes(filtered, input, a.level);
      const std::vector<INDEX> regionsB = SegmentIndexes(plain, input, b.level);
      ASSERT_EQ(regionsA.size(), regionsB.size());
      std::map<INDEX, INDEX> aToB, bToA;
      for (std::size_t p = 0; p < regionsA.size(); ++p) {
        EXPECT_EQ(aToB.insert({regionsA[p], regionsB[p]}).first->second, regionsB[p]) << "pixel " << p;
        EXPECT_EQ(bToA.insert({regionsB[p], regionsA[p]}).first->second, regionsA[p]) << "pixel " << p;
      }
    }
  }
}

TEST(PyramidCliTest, RejectingWithProbabilityOneEndsTheBuildAtOnce) {
  // A mark survives r1 only where rand returns 2147483647. The program never
  // seeds rand, so it draws the sequence of seed 1, one number per candidate
  // edge (every edge between two pixels); if none of them is 2147483647 the
  // first step has nothing to contract.
  const CInput inputs[] = {SampleInput("coffee_60x40.ppm"), SyntheticInput(runfixtures::NoisyGrey(9, 7))};
  for (const CInput& input : inputs) {
    const long candidates = (input.width - 1) * input.height + input.width * (input.height - 1);
    std::srand(1);
    long survivors = 0;
    for (long i = 0; i < candidates; ++i) survivors += std::rand() == 2147483647;
    ASSERT_EQ(survivors, 0) << "this standard library keeps a mark under r1";

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-s", "r1bc"}, {"-m", "-s", "r1bc"}, {"-d", "-s", "r1"}}) {
      SCOPED_TRACE(Describe({input, options}));
      const COutputs run = RunBuild(input, options);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.build, std::vector<std::string>{"*"});
      EXPECT_TRUE(run.files.empty());
    }
  }
}

TEST(PyramidCliTest, BoruvkaAloneMergesAConnectedImageIntoOneRegion) {
  const CInput inputs[] = {SampleInput("camera_48x48.pgm"), SyntheticInput(runfixtures::TwoHalves(8, 6))};
  for (const CInput& input : inputs) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-s", "b"}, {"-m", "-s", "b"}, {"-d", "-s", "b"}}) {
      SCOPED_TRACE(Describe({input, options}));
      const COutputs run = RunBuild(input, options);
      const std::vector<CLevelLine> levels = Levels(ExpectWellFormed(run, input, LabelOf(options)));
      ASSERT_FALSE(levels.empty());
      EXPECT_EQ(levels.back().facesLeft, 2);  // one region and the background
      const std::vector<INDEX> regions = SegmentIndexes(run, input, levels.back().level);
      EXPECT_EQ(std::set<INDEX>(regions.begin(), regions.end()).size(), 1u);
    }
  }
}

TEST(PyramidCliTest, ContrastConditionKeepsFarApartHalvesApart) {
  // Inside a half every weight is below 1, well within the allowance; across
  // the halves 441.67 exceeds it at every size. Each half ends as one region
  // in its own colour, so the last level shows the input itself.
  const CImageFixture halves = runfixtures::TwoHalves(8, 6);
  const CInput input = SyntheticInput(halves);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-m"}, std::vector<std::string>{"-d"}}) {
    SCOPED_TRACE(Describe({input, options}));
    const COutputs run = RunBuild(input, options);
    const std::vector<CLevelLine> levels = Levels(ExpectWellFormed(run, input, LabelOf(options)));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back().facesLeft, 3);
    EXPECT_EQ(run.files.at(LevelImage(input, levels.back().level)), halves.Pnm());
  }
}

}  // namespace
