// The progress bar of a run whose standard error is a terminal, under the
// pseudo-terminal of script(1): drawn on the terminal only, erased at the
// end, never in standard output, never with --quiet.

#include "cli/CliRun.h"
#include "support/Files.h"
#include "support/RunFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::ShellQuoted;
using testsupport::Lines;
using testsupport::ReadFile;

bool HaveScript() { return std::system("script --version >/dev/null 2>&1") == 0; }

/// The arguments of a run of the colour sample chelsea_240x160.ppm.
std::vector<std::string> SampleRun(const std::vector<std::string>& leading) {
  std::vector<std::string> args = leading;
  args.push_back(runfixtures::SamplePath("chelsea_240x160.ppm"));
  args.push_back("out_%02d.png");
  return args;
}

/// What the terminal showed of a run of quarrow under script, and the
/// run's standard output when it went to a file (both kept where CTempDir
/// does not list them).
struct CTerminalRun {
  int status = -1;
  std::string terminal;
  std::string out;
};

/// Runs quarrow under script on a terminal of `columns` columns.
CTerminalRun RunOnTerminal(const CTempDir& dir, const std::vector<std::string>& args, bool stdoutToFile,
                           int columns = 200) {
  std::string command = "stty cols " + std::to_string(columns) + " rows 24 && " + ShellQuoted(QUARROW_BINARY);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  if (stdoutToFile) command += " >.stdout";
  const std::string run = "cd " + ShellQuoted(dir.Path()) + " && script -qec " + ShellQuoted(command) +
                          " /dev/null </dev/null >.stderr";
  CTerminalRun result;
  const int raw = std::system(run.c_str());
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  result.terminal = ReadFile(dir.File(".stderr"));
  if (stdoutToFile) result.out = ReadFile(dir.File(".stdout"));
  return result;
}

// One drawing of the bar, from the start of the line to the clearing of
// what an earlier, longer one left, and the erasing at the end.
const std::regex kBar("\r(quarrow \\[[#-]{20}\\] [^\r\x1b]*)\x1b\\[K");
const std::string kErase = "\r\x1b[K";

class ProgressBarCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveScript()) GTEST_SKIP() << "script(1) is not installed";
    ASSERT_TRUE(mDir.Ok());
    const CRun plain = cli_test::RunQuarrow(mPlainDir, SampleRun({}));
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.err, "");
    mPlainOut = runfixtures::MaskedTimes(plain.out);
  }
  CTempDir mDir, mPlainDir;
  std::string mPlainOut;  // standard output of the run without a terminal
};

TEST_F(ProgressBarCliTest, DrawnOnTheTerminalAndErasedWhileStandardOutputGoesToAFile) {
  const CTerminalRun run = RunOnTerminal(mDir, SampleRun({}), true);
  ASSERT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(runfixtures::MaskedTimes(run.out), mPlainOut);
  EXPECT_EQ(mDir.Names(), mPlainDir.Names());

  // Nothing but drawings of the bar, ending with the erasing.
  std::vector<std::string> drawn;
  for (std::sregex_iterator it(run.terminal.begin(), run.terminal.end(), kBar), end; it != end; ++it)
    drawn.push_back((*it)[1]);
  EXPECT_EQ(std::regex_replace(run.terminal, kBar, ""), kErase) << run.terminal;
  ASSERT_GE(drawn.size(), 2u) << run.terminal;
  EXPECT_TRUE(std::regex_match(drawn.front(), std::regex("quarrow \\[.{20}\\] level [0-9]+, [0-9]+ regions? left; "
                                                         "files of [0-9]+ levels?, [0-9]+\\.[0-9] MB")))
      << drawn.front();
  // Once built, the files to write are those of every level built.
  std::smatch last;
  ASSERT_TRUE(std::regex_match(drawn.back(), last,
                               std::regex("quarrow \\[[#-]{20}\\] files of ([0-9]+) of ([0-9]+) levels, .* MB.*")))
      << drawn.back();
  EXPECT_LE(std::stoi(last[1]), std::stoi(last[2]));
  EXPECT_EQ(std::to_string(Lines(ReadFile(mDir.File("out_00.png.sil"))).size()), last[2].str());
}

TEST_F(ProgressBarCliTest, StandardOutputOnTheSameTerminalIsNeverDrawnOver) {
  const CTerminalRun run = RunOnTerminal(mDir, SampleRun({}), false);
  ASSERT_EQ(run.status, 0) << run.terminal;
  // The bar is erased before every line and drawn after it: without the
  // drawings and the erasings the terminal shows standard output as it is.
  std::string shown = std::regex_replace(run.terminal, kBar, "");
  std::string::size_type at;
  while ((at = shown.find(kErase)) != std::string::npos) shown.erase(at, kErase.size());
  shown = std::regex_replace(shown, std::regex("\r\n"), "\n");
  EXPECT_EQ(runfixtures::MaskedTimes(shown), mPlainOut);
  EXPECT_NE(run.terminal.find("\rquarrow ["), std::string::npos);
}

TEST_F(ProgressBarCliTest, CutShortOnANarrowTerminal) {
  // A bar as wide as the terminal would wrap, and the next drawing would
  // start on its last row and leave the others standing.
  const CTerminalRun run = RunOnTerminal(mDir, SampleRun({}), true, 40);
  ASSERT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(runfixtures::MaskedTimes(run.out), mPlainOut);
  EXPECT_EQ(std::regex_replace(run.terminal, kBar, ""), kErase) << run.terminal;
  int drawings = 0;
  for (std::sregex_iterator it(run.terminal.begin(), run.terminal.end(), kBar), end; it != end; ++it) {
    ++drawings;
    EXPECT_LE((*it)[1].length(), 39) << (*it)[1];
  }
  EXPECT_GE(drawings, 2) << run.terminal;
}

TEST_F(ProgressBarCliTest, NoBarWithQuiet) {
  const CTerminalRun run = RunOnTerminal(mDir, SampleRun({"--quiet"}), false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(mDir.Names(), mPlainDir.Names());
}

}  // namespace
