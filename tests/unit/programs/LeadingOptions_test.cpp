/*
 * Checks how ParseCommandLine reads the options in front of the input file: which parameters they
 * set, which refusal a bad one gives, and when reading stops. Most tests walk a table whose rows
 * pair a list of options with the expected outcome. ParseWith wraps a row's options in an
 * otherwise complete command line, and Describe turns them into the label that a failure prints.
 * Where the file names themselves matter, a test builds the whole argument array and calls the
 * parser directly. Each row builds its own argument list, so rows can be added or moved freely.
 */
#include "_programs/LeadingOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Level ranges as pairs of first and last level, in the order they were written: "7-7,3" gives {7,
// 7} then {3, 3}, neither sorted nor merged. A single level is a range of one, so 5 is {5, 5}. The
// word top has no number and is expected in a flag of its own instead.
typedef std::vector<std::pair<std::int32_t, std::int32_t>> RANGES;

/// The command line "quarrow OPTIONS... in.ppm out_%02d.ppm".
CCommandLine ParseWith(const std::vector<const char*>& options) {
  // The first element stands for the program name, as in the argv of main, so the options begin at
  // index 1.
  std::vector<const char*> args = {"quarrow"};
  // The options must go in before the file names: behind the input file they would count as
  // arguments of the grammar. A "--" in a row therefore has to be its last option.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.ppm");
  args.push_back("out_%02d.ppm");
  // The array has no null pointer after its last element, unlike the argv of main, so only the
  // count marks its end.
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// Builds the label of a table row: {"--quiet", "--"} becomes " [--quiet] [--]", and a row without
// options gives an empty string. The brackets make blanks inside an option visible, as in "
// [--threads= 4]".
std::string Describe(const std::vector<const char*>& options) {
  std::string s;
  for (const char* o : options) s += std::string(" [") + o + "]";
  return s;
}

// Each row lists the full set of expected parameters, not just the one its option sets, so an
// option that also disturbs another parameter fails its row.
TEST(LeadingOptionsTest, AcceptedOptionsSetTheirParameters) {
  // Rows are filled by position. A new field belongs at the end with a default value; put anywhere
  // else, it would shift the values of the existing rows.
  const struct Case {
    std::vector<const char*> options;
    bool quiet;
    bool images;
    bool bsi;
    RANGES ranges;
    bool top;
    // 0 is what a run without --threads holds. The option itself refuses 0, so this value cannot
    // come from the command line.
    std::int32_t threads;
    double sigma;
    // The expected size in pixels after conversion, not the number as typed: for 1000 pixels
    // "0.5%" gives 5 and "100%" gives 1000, while a plain 20 stays 20.
    std::int32_t minSize;
    // From here on the fields have defaults equal to the values of a run without options, so rows
    // that do not touch them can leave them out.
    double fraction = 1.0;
    std::int64_t smallFirst = 0;
    TIE_ORDER ties = tie_order_index;
  } cases[] = {
      // No option: the run the grammar after them describes.
      {{}, false, true, true, {}, false, 0, 0.0, 0},
      {{"--"}, false, true, true, {}, false, 0, 0.0, 0},
      {{"--quiet"}, true, true, true, {}, false, 0, 0.0, 0},
      {{"--levels=1,5,10-20,top"}, false, true, true, {{1, 1}, {5, 5}, {10, 20}}, true, 0, 0.0, 0},
      {{"--levels=top"}, false, true, true, {}, true, 0, 0.0, 0},
      {{"--levels=7-7,3"}, false, true, true, {{7, 7}, {3, 3}}, false, 0, 0.0, 0},
      {{"--levels=02,2147483647"}, false, true, true, {{2, 2}, {2147483647, 2147483647}}, false, 0, 0.0, 0},
      {{"--outputs=images"}, false, true, false, {}, false, 0, 0.0, 0},
      {{"--outputs=bsi"}, false, false, true, {}, false, 0, 0.0, 0},
      {{"--outputs=bsi,images"}, false, true, true, {}, false, 0, 0.0, 0},
      {{"--threads=1"}, false, true, true, {}, false, 1, 0.0, 0},
      {{"--threads=4096"}, false, true, true, {}, false, 4096, 0.0, 0},
      {{"--threads=0003"}, false, true, true, {}, false, 3, 0.0, 0},
      {{"--sigma=0.8"}, false, true, true, {}, false, 0, 0.8, 0},
      {{"--sigma=2e1"}, false, true, true, {}, false, 0, 20.0, 0},
      {{"--sigma=100"}, false, true, true, {}, false, 0, 100.0, 0},
      {{"--sigma=.5"}, false, true, true, {}, false, 0, 0.5, 0},
      {{"--sigma=3."}, false, true, true, {}, false, 0, 3.0, 0},
      {{"--sigma=1e-300"}, false, true, true, {}, false, 0, 1e-300, 0},
      {{"--min-size=20"}, false, true, true, {}, false, 0, 0.0, 20},
      {{"--min-size=0"}, false, true, true, {}, false, 0, 0.0, 0},
      {{"--min-size=0.5%"}, false, true, true, {}, false, 0, 0.0, 5},
      {{"--min-size=100%"}, false, true, true, {}, false, 0, 0.0, 1000},
      {{"--outputs=bsi", "--levels=top", "--quiet", "--min-size=5", "--"}, true, false, true, {}, true, 0, 0.0, 5},
      {{"--merge-fraction=0.35"}, false, true, true, {}, false, 0, 0.0, 0, 0.35},
      {{"--merge-fraction=1"}, false, true, true, {}, false, 0, 0.0, 0, 1.0},
      {{"--merge-fraction=1e-3"}, false, true, true, {}, false, 0, 0.0, 0, 0.001},
      {{"--small-first=1000"}, false, true, true, {}, false, 0, 0.0, 0, 1.0, 1000},
      {{"--small-first=0.5%", "--merge-fraction=0.1"}, false, true, true, {}, false, 0, 0.0, 0, 0.1, 5},
      {{"--tie-order=scattered"}, false, true, true, {}, false, 0, 0.0, 0, 1.0, 0, tie_order_scattered},
      {{"--tie-order=index"}, false, true, true, {}, false, 0, 0.0, 0, 1.0, 0, tie_order_index},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.options));
    // Many rows use the same option, while a repeat within one command line is refused. The parser
    // must therefore forget between calls which options it has seen.
    const CCommandLine parsed = ParseWith(c.options);
    // A refused row has no parameters worth comparing, so the test ends here and prints the
    // refusal. The rows after it are then not run.
    ASSERT_EQ(parsed.mRequest, request_run) << parsed.mRefusal;
    const CRunParameters& p = parsed.mParameters;
    // Finding the input file in its place shows that the options before it, and a closing "--",
    // were all consumed and none was taken for a file name.
    EXPECT_EQ(p.mInputFile, "in.ppm");
    EXPECT_EQ(p.mQuiet, c.quiet);
    EXPECT_EQ(p.mLevelFiles.mImages, c.images);
    EXPECT_EQ(p.mLevelFiles.mSegmentIndexFiles, c.bsi);
    EXPECT_EQ(p.mLevelFiles.mRanges, c.ranges);
    EXPECT_EQ(p.mLevelFiles.mTop, c.top);
    EXPECT_EQ(p.mThreads, c.threads);
    // The comparison is exact, without a tolerance: the parser has to arrive at the same double as
    // the compiler does for the literal, for 0.8 as well as for 1e-300, which must not collapse to
    // 0.
    EXPECT_EQ(p.mSigma, c.sigma);
    // Shares are taken of an image of 1000 pixels.
    EXPECT_EQ(quarrow::PixelsOf(p.mMinSize, 1000), c.minSize);
    EXPECT_EQ(p.mMergeFraction, c.fraction);
    // A share and a plain count end up in the same unit here: "--small-first=0.5%" gives 5 and
    // "--small-first=1000" gives 1000.
    EXPECT_EQ(quarrow::PixelsOf(p.mSmallFirst, 1000), c.smallFirst);
    EXPECT_EQ(p.mTieOrder, c.ties);
  }
}

// Compares the whole message, so a change of wording in the parser needs the same change here. A
// message quotes the option with its value as given, then the reason; for a repeated option it
// quotes the second one. Numbers are tested just past their limits, such as 4097 threads or a
// sigma of 100.01, and also beyond what a double can hold: 1e999 is too large, and 1e-400 rounds
// to 0, which is not above 0.
TEST(LeadingOptionsTest, RefusedOptionsSayWhyInOneLine) {
  const struct Case {
    std::vector<const char*> options;
    const char* refusal;
  } cases[] = {
      {{"--fast"}, "option '--fast' refused: there is no such option (quarrow --help lists them)"},
      {{"--Quiet"}, "option '--Quiet' refused: there is no such option (quarrow --help lists them)"},
      {{"---quiet"}, "option '---quiet' refused: there is no such option (quarrow --help lists them)"},
      {{"--quiet", "--quiet"}, "option '--quiet' refused: --quiet was given before"},
      {{"--levels=1", "--levels=2"}, "option '--levels=2' refused: --levels was given before"},
      {{"--quiet=yes"}, "option '--quiet=yes' refused: --quiet takes no value"},
      {{"--help=me"}, "option '--help=me' refused: --help takes no value"},
      {{"--levels"}, "option '--levels' refused: --levels needs a value, as in --levels=..."},
      {{"--levels="}, "option '--levels=' refused: the list has an empty item"},
      {{"--levels=1,,2"}, "option '--levels=1,,2' refused: the list has an empty item"},
      {{"--levels=5,"}, "option '--levels=5,' refused: the list has an empty item"},
      {{"--levels=0"}, "option '--levels=0' refused: level 0 is the input image and is never written; levels start at 1"},
      {{"--levels=0-3"}, "option '--levels=0-3' refused: level 0 is the input image and is never written; levels start at 1"},
      {{"--levels=20-10"}, "option '--levels=20-10' refused: the range 20-10 ends before it starts"},
      {{"--levels=x"}, "option '--levels=x' refused: 'x' is not a level number, a range such as 10-20, or top"},
      {{"--levels=-5"}, "option '--levels=-5' refused: '-5' is not a level number, a range such as 10-20, or top"},
      {{"--levels=5-"}, "option '--levels=5-' refused: '5-' is not a level number, a range such as 10-20, or top"},
      {{"--levels=1-2-3"}, "option '--levels=1-2-3' refused: '1-2-3' is not a level number, a range such as 10-20, or top"},
      {{"--levels=+3"}, "option '--levels=+3' refused: '+3' is not a level number, a range such as 10-20, or top"},
      {{"--levels=TOP"}, "option '--levels=TOP' refused: 'TOP' is not a level number, a range such as 10-20, or top"},
      {{"--levels=2147483648"},
       "option '--levels=2147483648' refused: '2147483648' is not a level number, a range such as 10-20, or top"},
      {{"--outputs="}, "option '--outputs=' refused: it needs images, bsi or tree, or several, as in --outputs=images,bsi"},
      {{"--outputs=images,"}, "option '--outputs=images,' refused: it needs images, bsi or tree, or several, as in --outputs=images,bsi"},
      {{"--outputs=sil"}, "option '--outputs=sil' refused: 'sil' is not a kind of output file: images, bsi or tree"},
      {{"--threads=0"}, "option '--threads=0' refused: the number of threads must be a whole number from 1 to 4096"},
      {{"--threads=-2"}, "option '--threads=-2' refused: the number of threads must be a whole number from 1 to 4096"},
      {{"--threads=4097"},
       "option '--threads=4097' refused: the number of threads must be a whole number from 1 to 4096"},
      {{"--threads=4x"}, "option '--threads=4x' refused: the number of threads must be a whole number from 1 to 4096"},
      {{"--threads= 4"}, "option '--threads= 4' refused: the number of threads must be a whole number from 1 to 4096"},
      {{"--sigma=-0.5"}, "option '--sigma=-0.5' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=nan"}, "option '--sigma=nan' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=inf"}, "option '--sigma=inf' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=100.01"}, "option '--sigma=100.01' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=0.8px"}, "option '--sigma=0.8px' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma="}, "option '--sigma=' refused: sigma must be a decimal number of pixels from 0 to 100"},
      // Decimal numbers only: no blank, sign, hexadecimal form or text after.
      {{"--sigma= 1"}, "option '--sigma= 1' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=+1"}, "option '--sigma=+1' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=0x10"}, "option '--sigma=0x10' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=1e"}, "option '--sigma=1e' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=."}, "option '--sigma=.' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=1.2.3"}, "option '--sigma=1.2.3' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--sigma=1e999"}, "option '--sigma=1e999' refused: sigma must be a decimal number of pixels from 0 to 100"},
      {{"--merge-fraction=0x0.8p0"},
       "option '--merge-fraction=0x0.8p0' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      {{"--merge-fraction=1e-400"},
       "option '--merge-fraction=1e-400' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      {{"--min-size=1.5"},
       "option '--min-size=1.5' refused: the minimum region size must be a whole number of pixels from 0 to "
       "2147483647, or a share of the image from 0% to 100%, as in --min-size=0.1%"},
      {{"--small-first=-1"},
       "option '--small-first=-1' refused: the allowance for small regions must be a whole number from 0 to "
       "2147483647, or a share of the image from 0% to 100%, as in --small-first=0.5%"},
      {{"--small-first"}, "option '--small-first' refused: --small-first needs a value, as in --small-first=..."},
      {{"--tie-order=random"}, "option '--tie-order=random' refused: the tie order must be index or scattered"},
      {{"--tie-order=Index"}, "option '--tie-order=Index' refused: the tie order must be index or scattered"},
      {{"--tie-order=index", "--tie-order=scattered"},
       "option '--tie-order=scattered' refused: --tie-order was given before"},
      {{"--min-size=100.5%"},
       "option '--min-size=100.5%' refused: the minimum region size must be a whole number of pixels from 0 to "
       "2147483647, or a share of the image from 0% to 100%, as in --min-size=0.1%"},
      {{"--min-size=-1%"},
       "option '--min-size=-1%' refused: the minimum region size must be a whole number of pixels from 0 to "
       "2147483647, or a share of the image from 0% to 100%, as in --min-size=0.1%"},
      {{"--merge-fraction=0"},
       "option '--merge-fraction=0' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      {{"--merge-fraction=1.01"},
       "option '--merge-fraction=1.01' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      {{"--merge-fraction=nan"},
       "option '--merge-fraction=nan' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      {{"--merge-fraction=half"},
       "option '--merge-fraction=half' refused: the merge fraction must be a decimal number above 0 and at most 1"},
      // Control characters are escaped: the refusal stays one line.
      {{"--fast\n\x1b[2J"}, "option '--fast\\n\\x1B[2J' refused: there is no such option (quarrow --help lists them)"},
      {{"--levels=1\n"},
       "option '--levels=1\\n' refused: '1\\n' is not a level number, a range such as 10-20, or top"},
      // The first refused option is the one reported; later ones are not read.
      {{"--levels=0", "--fast"}, "option '--levels=0' refused: level 0 is the input image and is never written; levels start at 1"},
      {{"--levels=0", "--help"}, "option '--levels=0' refused: level 0 is the input image and is never written; levels start at 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.options));
    const CCommandLine parsed = ParseWith(c.options);
    // Both checks let the test go on after a failure, so one run shows every row whose message
    // differs.
    EXPECT_EQ(parsed.mRequest, request_refused);
    EXPECT_EQ(parsed.mRefusal, c.refusal);
  }
}

// Options are read from left to right, and the first --help or --version settles the request:
// "--version --help" asks for the version. That is also why an unknown option behind --help is not
// refused, whereas a refused option in front of it wins.
TEST(LeadingOptionsTest, HelpAndVersionNeedNothingElse) {
  const struct Case {
    // Everything after the program name. ParseWith does not fit here, because it would add the
    // file names that these requests must do without.
    std::vector<const char*> args;
    COMMAND_LINE_REQUEST request;
  } cases[] = {
      {{"--help"}, request_help},
      {{"--version"}, request_version},
      {{"--quiet", "--help"}, request_help},
      {{"--version", "--help"}, request_version},
      // What follows them is not read.
      {{"--help", "--fast"}, request_help},
      {{"--version", "in.ppm", "out_%02d.ppm", "0", "-m"}, request_version},
      // After "--" or the input file they are arguments of the grammar.
      {{"--", "--help"}, request_usage},
      {{"in.ppm", "out_%02d.ppm", "--help"}, request_usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    std::vector<const char*> args = {"quarrow"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Only the kind of request is compared, as the rows ask for help, version or usage and not for
    // a run.
    EXPECT_EQ(ParseCommandLine(static_cast<int>(args.size()), args.data()).mRequest, c.request);
  }
}

TEST(LeadingOptionsTest, DoubleDashLetsAnInputFileBeginWithDashes) {
  const char* args[] = {"quarrow", "--quiet", "--", "--in.ppm", "--out_%02d.ppm", "-s", "c"};
  // The count is written by hand and must match the number of elements in the array, program name
  // included.
  const CCommandLine parsed = ParseCommandLine(7, args);
  ASSERT_EQ(parsed.mRequest, request_run);
  EXPECT_TRUE(parsed.mParameters.mQuiet);
  EXPECT_EQ(parsed.mParameters.mInputFile, "--in.ppm");
  // One "--" is enough for both names: the output pattern follows the input file, where leading
  // options are no longer looked for.
  EXPECT_EQ(parsed.mParameters.mOutputPattern, "--out_%02d.ppm");
  // The arguments after the file names still reach the grammar: "-s" takes the "c" behind it as
  // its value.
  EXPECT_EQ(parsed.mParameters.mStepCommands, "c");
  // A single dash in front is the input file, as it always was.
  const char* single[] = {"quarrow", "-m", "out_%02d.ppm"};
  const CCommandLine plain = ParseCommandLine(3, single);
  ASSERT_EQ(plain.mRequest, request_run);
  // Position decides, not spelling: directly after the program name, "-m" is a file name, and no
  // "--" is needed for it.
  EXPECT_EQ(plain.mParameters.mInputFile, "-m");
}

// The hierarchy file is a kind of its own, off unless named, with the level
// files or alone.
TEST(LeadingOptionsTest, OutputKindsMayNameTheTree) {
  const struct {
    std::vector<const char*> options;
    // Naming any kind replaces the default set instead of adding to it: without the option images
    // and bsi are on, but "--outputs=tree" turns both off. The order of the names does not matter.
    bool images, bsi, tree;
  } cases[] = {
      {{}, true, true, false},
      {{"--outputs=tree"}, false, false, true},
      {{"--outputs=images,bsi,tree"}, true, true, true},
      {{"--outputs=tree,bsi"}, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.options));
    const CCommandLine parsed = ParseWith(c.options);
    ASSERT_EQ(parsed.mRequest, request_run) << parsed.mRefusal;
    EXPECT_EQ(parsed.mParameters.mLevelFiles.mImages, c.images);
    EXPECT_EQ(parsed.mParameters.mLevelFiles.mSegmentIndexFiles, c.bsi);
    // The general table of accepted options does not look at this flag, so a change to its default
    // shows up only in this test.
    EXPECT_EQ(parsed.mParameters.mLevelFiles.mHierarchyFile, c.tree);
  }
}

}  // namespace
