// The command line of the real program: usage text, refused output patterns
// and exit statuses.

#include "_programs/CommandLine.h"
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::Banner;
using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::RunQuarrow;

// The usage text, line by line.
const char* const kUsageLines[] = {
    "",
    "Parameters: ",
    "  input_file output_files_sprintf_pattern_with_one_%d [segmentation_K == 300] [-m|d] "
    "[-s [r prob][b][r prob][c][r prob]]",
    "",
    "-m selects MIES instead of MIS(default) for kernel size reduction",
    "-d selects D3P instead of MIS(default) for kernel size reduction",
    "-s selects the commands to be executed during each contraction step",
    "   r - do a random filtering (following number gives rejection probability)",
    "   b - boruvka step",
    "   c - contrast (internal/external) condition",
    "   ! not all steps must appear! (see ex, random step between b and c is missing)",
    "   ! default is \"bc\"",
    "",
    "Supported file formats: PGM, PPM, PNG, JPEG",
    "",
    "Example:",
    "  cup.ppm cup_level_%02d.ppm 250 -s r0.2bcr0.5",
    "(reads \"cup.ppm\" and creates files called \"cup_level_01.ppm\",",
    "\"cup_level_02.ppm\", etc. using K=250 for the segmentation method)",
    "   -s r0.2bcr0.2 means from all edges that could be contracted, reandomly reject 20%",
    "   (accept 80%) then do \"Boruvka\" then contrast filtering then again random with 50% "
    "rejection probability",
    "",
};

std::string Usage() {
  // The expected text is spelled out here instead of being taken from PrintUsage, so a change of
  // wording in the program must be repeated in kUsageLines. Each entry gets its own newline, and
  // the empty entries become blank lines.
  std::string text;
  for (const char* line : kUsageLines) text += std::string(line) + "\n";
  return text;
}

TEST(CommandLineCliTest, MissingOrMalformedArgumentsShowTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"in.ppm"},
      {"in.ppm", "out_%02d.ppm", "0", "-m"},
      {"in.ppm", "out_%02d.ppm", "-d", "-m"},
      {"in.ppm", "out_%02d.ppm", "250", "extra"},
      // A usage error is found before the pattern is looked at.
      {"in.ppm", "out_%s.ppm", "-d", "-m"},
  };
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  // A complete 2 by 2 colour image, 4 pixels of 3 bytes each, so that no case can fail merely
  // because its input is absent or too short.
  testsupport::WriteFile(dir.File("in.ppm"), "P6\n2 2\n255\n" + std::string(12, '\x10'));
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CRun run = RunQuarrow(dir, args);
    EXPECT_EQ(run.status, 2);
    // Compares the whole of standard output, so an extra message before or after the usage text
    // fails the case too.
    EXPECT_EQ(run.out, Banner() + Usage());
    // All cases share one folder, so a file left by any run shows up here at once.
    EXPECT_EQ(dir.Names(), std::set<std::string>{"in.ppm"});
  }
}

TEST(CommandLineCliTest, RefusedPatternGetsOneLineBeforeAnyFileIsTouched) {
  // With a one-digit level the name has 1010 + 1 + 4 = 1015 characters, within the limit; it
  // passes 1019 only from six digits on. The case therefore expects the refusal to allow for high
  // level numbers, not just the first.
  const std::string tooLong = std::string(1010, 'n') + "%d.ppm";
  // The first three patterns hold a wrong conversion, none, and two. The .tif pattern and the one
  // without a suffix hold a valid conversion, so only their endings can be refused.
  const struct {
    std::string pattern;
    std::string line;
  } cases[] = {
      {"out_%s.ppm",
       "Output pattern 'out_%s.ppm' refused: it must hold exactly one integer conversion such "
       "as %d or %02d (write %% for a percent sign)"},
      {"out.ppm",
       "Output pattern 'out.ppm' refused: it must hold exactly one integer conversion such as "
       "%d or %02d (write %% for a percent sign)"},
      {"out_%d_%d.ppm",
       "Output pattern 'out_%d_%d.ppm' refused: it must hold exactly one integer conversion "
       "such as %d or %02d (write %% for a percent sign)"},
      // Shown cut, as long names are.
      {tooLong, "Output pattern '" + tooLong.substr(0, 300) +
                    "'... refused: it gives file names longer than 1019 characters"},
      // A newline in the pattern does not break the line.
      {"out\n%s.ppm",
       "Output pattern 'out\\n%s.ppm' refused: it must hold exactly one integer conversion such "
       "as %d or %02d (write %% for a percent sign)"},
      {"out_%02d.tif",
       "Output pattern 'out_%02d.tif' refused: its names must end in .pgm, .ppm, .pnm, .png, "
       ".jpg or .jpeg"},
      {"out_%02d",
       "Output pattern 'out_%02d' refused: its names must end in .pgm, .ppm, .pnm, .png, .jpg "
       "or .jpeg"},
  };
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  for (const auto& c : cases) {
    // Cut to 20 characters so that the pattern of over a thousand does not swamp a failure
    // message.
    SCOPED_TRACE(c.pattern.substr(0, 20));
    // The input file does not exist: a refused pattern is reported instead.
    const CRun run = RunQuarrow(dir, {"missing.ppm", c.pattern, "-s", "bc"});
    // Status 2 marks a refused command line; a missing input file ends a run with 1, so this also
    // tells which of the two problems was reported.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Banner() + c.line + "\n");
    // No input was written to this folder, so it must still be empty after each refusal.
    EXPECT_TRUE(dir.Names().empty());
  }
}

}  // namespace
