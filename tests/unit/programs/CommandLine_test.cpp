/*
 * Feeds argument lists to ParseCommandLine and compares the request and run parameters that come
 * back; the banner from printProgInfo is checked separately. A table row holds only what follows
 * the two file arguments. The loop puts it behind four different fronts of leading options, so one
 * row stands for four complete command lines with the same expected result.
 */
#include "_programs/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// When usage is true the loop goes no further than the request, so k, strategy and commands are
// not compared in that row and their values carry no meaning.
struct CParseCase {
  std::vector<const char*> options;  // the arguments after "in.ppm out_%02d.ppm"
  bool usage;
  std::int32_t k;
  REDUCTION_CHOICE strategy;
  const char* commands;
};

CCommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "quarrow");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// The brackets keep odd arguments visible in a failure message: an empty one shows as [] and one
// with leading blanks as [  42].
std::string Describe(const std::vector<const char*>& options) {
  std::string s;
  for (const char* o : options) s += std::string(" [") + o + "]";
  return s;
}

TEST(ParseCommandLineTest, GrammarTable) {
  const REDUCTION_CHOICE mis = reduction_mis, mies = reduction_mies, d3p = reduction_d3p;
  const CParseCase cases[] = {
      {{}, false, 300, mis, "bc"},
      {{"250", "-s", "r0.2bcr0.5"}, false, 250, mis, "r0.2bcr0.5"},
      // The words after -s are joined without blanks.
      {{"-s", "r", "0.2", "b", "c"}, false, 300, mis, "r0.2bc"},
      {{"250", "-s"}, false, 250, mis, ""},
      {{"-s", "-m", "x"}, false, 300, mis, "-mx"},
      {{"x-sy", "b"}, false, 300, mis, "b"},
      // K as strtol reads it; only values above 0 are a K.
      {{"250abc"}, false, 250, mis, "bc"},
      {{"  42"}, false, 42, mis, "bc"},
      {{"+7"}, false, 7, mis, "bc"},
      {{"2147483647"}, false, 2147483647, mis, "bc"},
      {{"2147483648"}, false, 2147483647, mis, "bc"},
      {{"99999999999"}, false, 2147483647, mis, "bc"},
      {{"99999999999999999999999999"}, false, 2147483647, mis, "bc"},
      {{"0", "-m"}, true, 0, mis, ""},
      {{"0"}, true, 0, mis, ""},
      {{"-5"}, true, 0, mis, ""},
      {{"abc"}, true, 0, mis, ""},
      {{"0x10"}, true, 0, mis, ""},
      {{""}, true, 0, mis, ""},
      {{"-5", "-s", "b"}, true, 0, mis, ""},
      {{"0-m"}, false, 300, mies, "bc"},  // not a K, but contains "-m"
      // Options by substring, in the fixed order K, -m, -d, -s.
      {{"-m"}, false, 300, mies, "bc"},
      {{"-d"}, false, 300, d3p, "bc"},
      {{"-md"}, false, 300, mies, "bc"},
      {{"-md", "-d"}, false, 300, d3p, "bc"},
      {{"-m", "-d"}, false, 300, d3p, "bc"},
      {{"-d", "-m"}, true, 0, mis, ""},
      {{"-m", "-m"}, true, 0, mis, ""},
      {{"-d", "-s"}, false, 300, d3p, ""},
      {{"120", "-m", "-d", "-s", "r0.1", "bc"}, false, 120, d3p, "r0.1bc"},
      {{"120", "-m", "-s", "c"}, false, 120, mies, "c"},
      // Anything else in those places shows the usage text.
      {{"250", "extra"}, true, 0, mis, ""},
      {{"250", "300"}, true, 0, mis, ""},
      {{"-s", "b", "-d"}, false, 300, mis, "b-d"},
      {{"-m", "extra"}, true, 0, mis, ""},
  };
  // Leading options in front change nothing from the input file on.
  const std::vector<std::vector<const char*>> fronts = {{}, {"--"}, {"--quiet", "--threads=3"}, {"--sigma=1", "--"}};
  for (const CParseCase& c : cases) {
    for (const auto& front : fronts) {
      SCOPED_TRACE(Describe(front) + " " + Describe(c.options));
      std::vector<const char*> args = front;
      args.push_back("in.ppm");
      args.push_back("out_%02d.ppm");
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CCommandLine parsed = Parse(args);
      ASSERT_EQ(parsed.mRequest, c.usage ? request_usage : request_run);
      if (c.usage) continue;
      EXPECT_EQ(parsed.mParameters.mInputFile, "in.ppm");
      EXPECT_EQ(parsed.mParameters.mOutputPattern, "out_%02d.ppm");
      // Too large a K is expected to stop at the 32-bit maximum. Cut to 32 bits instead,
      // 2147483648 would turn negative and show the usage text.
      EXPECT_EQ(parsed.mParameters.mK, c.k);
      EXPECT_EQ(parsed.mParameters.mStrategy, c.strategy);
      // For x-sy followed by b the expected commands are just b: the word containing -s is used up
      // whole, and joining starts at the next argument.
      EXPECT_EQ(parsed.mParameters.mStepCommands, c.commands);
    }
  }
}

TEST(ParseCommandLineTest, FewerThanTwoArgumentsShowUsage) {
  EXPECT_EQ(Parse({}).mRequest, request_usage);
  EXPECT_EQ(Parse({"in.ppm"}).mRequest, request_usage);
  EXPECT_EQ(Parse({"--quiet", "in.ppm"}).mRequest, request_usage);
  EXPECT_EQ(Parse({"--", "in.ppm"}).mRequest, request_usage);
  const char* onlyProgram[] = {"quarrow"};
  EXPECT_EQ(ParseCommandLine(1, onlyProgram).mRequest, request_usage);
  // With a count of 0 the array is null, so the parser must decide on the count before it reads an
  // argument.
  EXPECT_EQ(ParseCommandLine(0, nullptr).mRequest, request_usage);
}

TEST(BannerTest, FixedLinesStandWhereTheyBelong) {
  std::ostringstream out;
  printProgInfo(out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A fatal check, because the fixed indexes up to 10 below would read past the end of a shorter
  // banner.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Quarrow, ver 1.0");
  EXPECT_EQ(lines[4], "(Proof of concept implementation, not optimized with respect to speed!)");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Reference Publication:");
  EXPECT_EQ(lines[10], "");
  for (int i : {2, 3, 7, 8, 9}) EXPECT_FALSE(lines[i].empty()) << "line " << i + 1;
}

}  // namespace
