// Quarrow's own options before the input file, and the warnings on standard
// error, as the real program shows them: their effect on the files and on
// both streams, and that a run without them stays what it was.

#include "cli/CliRun.h"
#include "support/Files.h"
#include "support/RunFixtures.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <oneapi/tbb/version.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::Banner;
using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::RunProgram;
using cli_test::RunQuarrow;
using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::WriteFile;

typedef std::map<std::string, std::string> FILES;

/// What a run in a fresh folder left: its streams, with the times masked on
/// standard output, and every file it wrote.
struct COutcome {
  int status = -1;
  std::string out;
  std::string err;
  FILES files;
};

/// Runs quarrow on the grey sample camera_48x48.pgm (twenty levels and more)
/// with the pattern out_%02d.ppm: `leading` before the input, `trailing`
/// after the pattern.
COutcome RunCamera(const std::vector<std::string>& leading, const std::vector<std::string>& trailing = {}) {
  CTempDir dir;
  EXPECT_TRUE(dir.Ok());
  std::vector<std::string> args = leading;
  args.push_back(runfixtures::SamplePath("camera_48x48.pgm"));
  args.push_back("out_%02d.ppm");
  args.insert(args.end(), trailing.begin(), trailing.end());
  const CRun run = RunQuarrow(dir, args);
  COutcome outcome{run.status, runfixtures::MaskedTimes(run.out), run.err, {}};
  for (const std::string& name : dir.Names()) outcome.files[name] = ReadFile(dir.File(name));
  return outcome;
}

std::string LevelImage(long level) {
  char name[32];
  std::snprintf(name, sizeof name, "out_%02ld.ppm", level);
  return name;
}

/// The number of the top level of a run that wrote every file.
long TopLevel(const FILES& files) {
  long top = 0;
  while (files.count(LevelImage(top + 1))) ++top;
  return top;
}

/// The files of the levels in `levels` out of a run that wrote every file:
/// their images and/or segment-index files, and the list of the latter.
FILES FilesOfLevels(const FILES& all, const std::vector<long>& levels, bool images, bool bsi) {
  FILES chosen;
  std::string list;
  for (long level : levels) {
    const std::string image = LevelImage(level);
    if (images) chosen[image] = all.at(image);
    if (bsi) {
      chosen[image + ".bsi"] = all.at(image + ".bsi");
      list += image + ".bsi\n";
    }
  }
  if (!list.empty()) chosen["out_00.ppm.sil"] = list;
  return chosen;
}

/// Names only, for messages that would otherwise print whole images.
std::set<std::string> Names(const FILES& files) {
  std::set<std::string> names;
  for (const auto& file : files) names.insert(file.first);
  return names;
}

class LeadingOptionsCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDefault = new COutcome(RunCamera({}));
    ASSERT_EQ(sDefault->status, 0) << sDefault->out;
    ASSERT_GE(TopLevel(sDefault->files), 12) << "the sample builds fewer levels than the cases need";
  }
  static void TearDownTestSuite() {
    delete sDefault;
    sDefault = nullptr;
  }
  static COutcome* sDefault;  // the run without options
};
COutcome* LeadingOptionsCliTest::sDefault = nullptr;

TEST_F(LeadingOptionsCliTest, OptionsThatChooseEverythingChangeNothing) {
  const long top = TopLevel(sDefault->files);
  EXPECT_EQ(sDefault->err, "");
  for (const std::vector<std::string>& leading :
       {std::vector<std::string>{"--"}, {"--outputs=images,bsi"}, {"--levels=1-2147483647"},
        {"--levels=1-3,2-" + std::to_string(top) + ",top", "--outputs=bsi,images", "--"},
        {"--threads=3"}, {"--threads=4096"}, {"--sigma=0", "--min-size=0"}, {"--min-size=1"},
        {"--merge-fraction=1"}, {"--small-first=0"}, {"--small-first=0%", "--tie-order=index"},
        // A sigma too small to weigh any neighbour smooths nothing.
        {"--sigma=1e-300"}, {"--sigma=0.0000000000000000000001"}}) {
    SCOPED_TRACE(::testing::PrintToString(leading));
    const COutcome run = RunCamera(leading);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, sDefault->out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Names(run.files), Names(sDefault->files));
    EXPECT_TRUE(run.files == sDefault->files) << "the files differ";
  }
}

TEST_F(LeadingOptionsCliTest, TheMergeOrderOptionsReachTheBuild) {
  // Each changes what the run writes; without a merge fraction the
  // allowance for small regions has nothing to order, and says so.
  const COutcome fraction = RunCamera({"--merge-fraction=0.5"});
  const COutcome smallFirst = RunCamera({"--merge-fraction=0.5", "--small-first=0.5%"});
  const COutcome scattered = RunCamera({"--tie-order=scattered"});
  for (const COutcome* run : {&fraction, &smallFirst, &scattered}) {
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->err, "");
  }
  EXPECT_FALSE(smallFirst.files == fraction.files);
  EXPECT_FALSE(scattered.files == sDefault->files);
  const COutcome alone = RunCamera({"--small-first=100"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err, "quarrow: --small-first changes nothing without a --merge-fraction below 1: it orders "
                       "the fraction's edges\n");
  EXPECT_TRUE(alone.files == sDefault->files);
}

TEST_F(LeadingOptionsCliTest, AMergeFractionSpreadsTheMergesOverMoreLevels) {
  // Each contraction step contracts only the lighter half of its candidates,
  // so the same image takes more levels to reach its top.
  const COutcome run = RunCamera({"--merge-fraction=0.5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GT(TopLevel(run.files), TopLevel(sDefault->files));
}

TEST_F(LeadingOptionsCliTest, LevelsAndOutputsWriteTheChosenFilesOnly) {
  const long top = TopLevel(sDefault->files);
  std::vector<long> every;
  for (long level = 1; level <= top; ++level) every.push_back(level);
  // Items that choose no level of the run write nothing, and are told of.
  const std::string beyond = "quarrow: --levels: the run built levels 1 to " + std::to_string(top) +
                             " only; nothing is written for ";
  const std::string above = std::to_string(top + 1);
  const struct Case {
    std::vector<std::string> leading;
    std::vector<long> levels;
    bool images, bsi;
    std::string err = "";
  } cases[] = {
      {{"--levels=1,5,10-12,top"}, {1, 5, 10, 11, 12, top}, true, true},
      {{"--levels=top"}, {top}, true, true},
      {{"--levels=11-12,3,12,top,1-1"}, {1, 3, 11, 12, top}, true, true},
      // A level at the top and chosen by number too is written once.
      {{"--levels=" + std::to_string(top) + ",top"}, {top}, true, true},
      {{"--levels=" + std::to_string(top - 1) + "-2147483647"}, {top - 1, top}, true, true},
      {{"--levels=" + above + "-99"}, {}, true, true, beyond + above + "-99\n"},
      {{"--quiet", "--levels=1,50," + above + ",top"}, {1, top}, true, true, beyond + "50, " + above + "\n"},
      {{"--outputs=images"}, every, true, false},
      {{"--outputs=bsi"}, every, false, true},
      {{"--outputs=bsi", "--levels=2,top"}, {2, top}, false, true},
      {{"--levels=4-6", "--outputs=images"}, {4, 5, 6}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.leading));
    const FILES expected = FilesOfLevels(sDefault->files, c.levels, c.images, c.bsi);
    const COutcome run = RunCamera(c.leading);
    EXPECT_EQ(run.status, 0);
    // The same build, printed the same way.
    EXPECT_EQ(run.out, c.leading[0] == "--quiet" ? "" : sDefault->out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Names(run.files), Names(expected));
    EXPECT_TRUE(run.files == expected) << "the files differ from those of the run without options";
  }
}

TEST_F(LeadingOptionsCliTest, QuietRunPrintsNothingAndWritesTheSameFiles) {
  const COutcome quiet = RunCamera({"--quiet"}, {"-s", "bc"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(quiet.files == sDefault->files) << "the files differ";
}

TEST(QuietCliTest, WhatWentWrongGoesToStandardErrorAlone) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  std::string usage;
  {
    std::ostringstream text;
    PrintUsage(text);
    usage = text.str();
  }
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the first line of standard error, or all of it
  } cases[] = {
      {{"--quiet", "missing.ppm", "out_%02d.ppm"}, 1, "Could not load input image missing.ppm!"},
      {{"--quiet", "missing.ppm", "out_%s.ppm"},
       2,
       "Output pattern 'out_%s.ppm' refused: it must hold exactly one integer conversion such as %d or %02d "
       "(write %% for a percent sign)"},
      {{"--quiet", "missing.ppm", "no/such/folder/out_%02d.ppm"},
       1,
       "Could not write into the output folder 'no/such/folder': it does not exist!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CRun run = RunQuarrow(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(Lines(run.err).empty());
    EXPECT_EQ(Lines(run.err)[0], c.err);
  }
  // The usage text, all of it.
  const CRun run = RunQuarrow(dir, {"--quiet", "in.ppm"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, usage);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(LeadingOptionRefusalCliTest, OneLineOnStandardErrorAndNothingElse) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  testsupport::WriteFile(dir.File("in.ppm"), "P6\n2 2\n255\n" + std::string(12, '\x10'));
  const struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--levels=0", "in.ppm", "out_%02d.ppm"},
       "quarrow: option '--levels=0' refused: level 0 is the input image and is never written; levels start at 1\n"},
      {{"--quiet", "--outputs=png", "in.ppm", "out_%02d.ppm"},
       "quarrow: option '--outputs=png' refused: 'png' is not a kind of output file: images, bsi or tree\n"},
      {{"--fast", "in.ppm", "out_%02d.ppm"},
       "quarrow: option '--fast' refused: there is no such option (quarrow --help lists them)\n"},
      // Beyond the stated limits: refused, never an assertion or a crash.
      {{"--sigma=101", "in.ppm", "out_%02d.ppm"},
       "quarrow: option '--sigma=101' refused: sigma must be a decimal number of pixels from 0 to 100\n"},
      {{"--threads=2147483647", "in.ppm", "out_%02d.ppm"},
       "quarrow: option '--threads=2147483647' refused: the number of threads must be a whole number from 1 to "
       "4096\n"},
      // Before the arguments are looked at.
      {{"--threads=0"}, "quarrow: option '--threads=0' refused: the number of threads must be a whole number from 1 "
                        "to 4096\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CRun run = RunQuarrow(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"in.ppm"});
  }
}

/// The library lines that --version must print, from the headers the test
/// was built with (the shared libraries are the same Debian packages).
std::vector<std::string> LibraryLines() {
  char jpeg[64];
  std::snprintf(jpeg, sizeof jpeg, "(libjpeg API %d.%d)", JPEG_LIB_VERSION / 10, JPEG_LIB_VERSION % 10);
  return {std::string("libpng ") + PNG_LIBPNG_VER_STRING, jpeg, std::string("zlib ") + ZLIB_VERSION,
          std::string("oneTBB ") + TBB_VERSION_STRING};
}

TEST(HelpAndVersionCliTest, EachProgramPrintsThemOnStandardOutput) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  const struct Program {
    std::string binary;
    std::string name;
    std::string helpStart;
  } programs[] = {
      {QUARROW_BINARY, "quarrow", "Usage: quarrow [--option...] input_file output_pattern"},
      {QUARROW_EVAL_BINARY, "quarrow-eval", "Usage: quarrow-eval"},
      {QUARROW_VIEW_BINARY, "quarrow-view", "Usage: quarrow-view"},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    const CRun version = RunProgram(program.binary, dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    const std::vector<std::string> lines = Lines(version.out);
    ASSERT_EQ(lines.size(), 6u) << version.out;
    EXPECT_EQ(lines[0], program.name + " 1.0");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("CImg [0-9]+\\.[0-9]\\.[0-9]"))) << lines[1];
    EXPECT_EQ(lines[2], LibraryLines()[0]);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("libjpeg(-turbo [0-9.]+)? " +
                                                      std::regex_replace(LibraryLines()[1], std::regex("[().]"),
                                                                         "\\$&"))))
        << lines[3];
    EXPECT_EQ(lines[4], LibraryLines()[2]);
    EXPECT_EQ(lines[5], LibraryLines()[3]);

    const CRun help = RunProgram(program.binary, dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(program.helpStart, 0), 0u) << help.out;
    EXPECT_TRUE(dir.Names().empty());
  }
}

TEST(HelpAndVersionCliTest, QuarrowHelpNamesEveryOptionAndKeepsTheUsageText) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  const CRun help = RunQuarrow(dir, {"--help"});
  ASSERT_EQ(help.status, 0);
  std::ostringstream usage;
  PrintUsage(usage);
  EXPECT_NE(help.out.find(usage.str()), std::string::npos) << "the usage text is not part of the help";
  EXPECT_EQ(help.out.find(Banner()), std::string::npos) << "the banner is not part of the help";
  for (const char* option : {"  --help ", "  --version ", "  --quiet ", "  --levels=LIST ", "  --outputs=KINDS ",
                             "  --threads=N ", "  --sigma=S ", "  --min-size=N ", "  --merge-fraction=Q\n",
                             "  --small-first=B ", "  --tie-order=index|scattered\n"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// A 2 by 2 grey checkerboard: every candidate edge joins a black and a white
// pixel, far more than K = 1 allows, so the contrast condition rejects all.
const std::string kCheckerboard = "P5\n2 2\n255\n" + std::string("\x00\xff\xff\x00", 4);

TEST(WarningCliTest, StepCommandsThatCannotBeMeantAreToldOnStandardError) {
  const std::string noLevel = "quarrow: no level was built: every candidate edge was rejected\n";
  const struct Case {
    std::vector<std::string> args;  // after the input and the pattern
    std::string err;
    bool levelsBuilt;
  } cases[] = {
      {{"-s", "r20bc"},
       "quarrow: step command 'r20': a rejection probability above 1 counts as 1 and rejects every candidate "
       "edge\n" +
           noLevel,
       false},
      {{"-s", "cb"},
       "quarrow: step commands 'cb': 'b' does not fit the order [r][b][r][c][r] after 'c', so 'b' is ignored\n",
       true},
      {{"-s", "xbc"},
       "quarrow: step commands 'xbc': 'x' is not a step command (r, b or c), so 'xbc' is ignored\n", true},
      {{"-s", "b", "c", "5"}, "quarrow: step command 'c5': c takes no number, so the number is ignored\n", true},
      {{"-s", "bc"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<std::string> args = {runfixtures::SamplePath("chelsea_48x32.ppm"), "out_%02d.ppm"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CRun run = RunQuarrow(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.find("quarrow:"), std::string::npos) << "a warning on standard output";
    EXPECT_EQ(dir.Names().count("out_01.ppm"), c.levelsBuilt ? 1u : 0u);

    // The same with the warnings' run quiet: they are still told.
    CTempDir quietDir;
    args.insert(args.begin(), "--quiet");
    const CRun quiet = RunQuarrow(quietDir, args);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, c.err);
  }
}

TEST(WarningCliTest, ARunThatBuildsNoLevelSaysSoAndSucceeds) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("board.pgm"), kCheckerboard);
  const CRun run = RunQuarrow(dir, {"board.pgm", "out_%02d.pgm", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "quarrow: no level was built: every candidate edge was rejected\n");
  // Standard output is what it always was: the parameters, one "*" line, the time.
  const std::vector<std::string> lines = Lines(run.out.substr(Banner().size()));
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[3], "Step Commands: bc");
  EXPECT_EQ(lines[4], "*");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"board.pgm"});

  // With K large enough the edges are taken and nothing is said.
  const CRun merged = RunQuarrow(dir, {"board.pgm", "out_%02d.pgm", "1000"});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(dir.Names().count("out_01.pgm"), 1u);
}

// --threads takes the place of QUARROW_THREADS for the whole run: a variable
// that is no thread count is then never read, and so never told of.
TEST_F(LeadingOptionsCliTest, ThreadsOptionStandsInForTheVariable) {
  const std::string bad = "QUARROW_THREADS=many";
  const struct Case {
    std::vector<std::string> leading;
    bool variableRead;
    bool quiet;
  } cases[] = {
      {{}, true, false},
      {{"--threads=2"}, false, false},
      {{"--threads=1", "--quiet"}, false, true},
      // The smoothing runs on the option's threads too.
      {{"--quiet", "--sigma=1", "--threads=2"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.leading));
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<std::string> args = {bad, QUARROW_BINARY};
    args.insert(args.end(), c.leading.begin(), c.leading.end());
    args.push_back(runfixtures::SamplePath("camera_48x48.pgm"));
    args.push_back("out_%02d.ppm");
    const CRun run = RunProgram("/usr/bin/env", dir, args);
    EXPECT_EQ(run.status, 0);
    if (c.variableRead) {
      EXPECT_TRUE(std::regex_match(
          run.err, std::regex("QUARROW_THREADS='many' is not a thread count \\(a whole number from 1 to 4096\\); "
                              "using [0-9]+ threads\n")))
          << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(runfixtures::MaskedTimes(run.out), c.quiet ? "" : sDefault->out);
  }
}

}  // namespace
