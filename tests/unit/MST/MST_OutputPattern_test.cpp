/*
 * Checks the rules for output patterns, from the pattern text to the finished file name.
 * CheckOutputPattern is tested for its single integer conversion and for the length of the longest
 * name it can produce, and CheckOutputPatternImageFormat for the ending of patterns that already
 * passed the first check. PatternRefusalMessage turns a refusal into one line of text, and
 * FormatLevelFileName writes the name for one level into a fixed buffer. Most tests walk a table
 * of patterns and expected results.
 */
#include "MST/MST_OutputPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CPatternCase {
  std::string pattern;
  PATTERN_CHECK expected;
};

// Needed for "%%", as the std::string fill constructor repeats only a single character. A count of
// zero gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(CheckOutputPatternTest, ExactlyOneIntegerConversion) {
  // Flags, width and precision are accepted as long as they are written out. A star would take a
  // further argument, and length modifiers such as l or h name another argument type, so both are
  // refused. In "%%d" the first two characters are a literal percent sign, which leaves a plain d
  // and no conversion.
  const CPatternCase cases[] = {
      {"out_%02d.ppm", pattern_ok},
      {"%d", pattern_ok},
      {"dir/level%i.pgm", pattern_ok},
      {"100%%_%d.ppm", pattern_ok},
      {"%-+ #05.3d.ppm", pattern_ok},
      {"%u.ppm", pattern_ok},
      {"%o.ppm", pattern_ok},
      {"%x.ppm", pattern_ok},
      {"%u_%o.ppm", pattern_bad_conversions},
      {"%#X.ppm", pattern_ok},
      {"out.ppm", pattern_bad_conversions},
      {"", pattern_bad_conversions},
      {"100%%.ppm", pattern_bad_conversions},
      {"%%d.ppm", pattern_bad_conversions},
      {"%d_%d.ppm", pattern_bad_conversions},
      {"%d%%%s.ppm", pattern_bad_conversions},
      {"%s.ppm", pattern_bad_conversions},
      {"%n%d.ppm", pattern_bad_conversions},
      {"%f.ppm", pattern_bad_conversions},
      {"%c.ppm", pattern_bad_conversions},
      {"%p.ppm", pattern_bad_conversions},
      {"%ld.ppm", pattern_bad_conversions},
      {"%hd.ppm", pattern_bad_conversions},
      {"%*d.ppm", pattern_bad_conversions},
      {"%.*d.ppm", pattern_bad_conversions},
      {"%1$d.ppm", pattern_bad_conversions},
      {"%'d.ppm", pattern_bad_conversions},
      {"out%", pattern_bad_conversions},
      {"%d.ppm%", pattern_bad_conversions},
  };
  for (const CPatternCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(CheckOutputPattern(c.pattern.c_str()), c.expected);
  }
  // A null pattern is refused like one without a conversion.
  EXPECT_EQ(CheckOutputPattern(nullptr), pattern_bad_conversions);
}

TEST(CheckOutputPatternTest, LongestReachableNameIsAtMost1019Characters) {
  // The longest names come from level 2147483647: ten decimal digits, eleven
  // octal digits (17777777777), eight hex digits (7fffffff).
  const CPatternCase cases[] = {
      {std::string(1009, 'a') + "%d", pattern_ok},
      {std::string(1010, 'a') + "%d", pattern_too_long},  // level 1 would still fit
      {std::string(1009, 'a') + "%+d", pattern_too_long},
      {std::string(1008, 'a') + "%o", pattern_ok},
      {std::string(1008, 'a') + "%#o", pattern_too_long},  // 017777777777
      {std::string(1009, 'a') + "%#x", pattern_ok},         // 0x7fffffff
      {std::string(1010, 'a') + "%#x", pattern_too_long},
      {Repeat("%%", 1009) + "%d", pattern_ok},  // each %% gives one character
      {Repeat("%%", 1010) + "%d", pattern_too_long},
      {"%1019d", pattern_ok},
      {"%1020d", pattern_too_long},
      {"%.1019d", pattern_ok},
      {"%.1020d", pattern_too_long},
      {"x%1018d", pattern_ok},
      {"xx%1018d", pattern_too_long},
      {"%99999999999999999999d", pattern_too_long},
      {"%.99999999999999999999d", pattern_too_long},
  };
  for (const CPatternCase& c : cases) {
    // Only the start and the length are traced, because many of these patterns run to over a
    // thousand characters.
    SCOPED_TRACE(c.pattern.substr(0, 12) + "... length " + std::to_string(c.pattern.size()));
    EXPECT_EQ(CheckOutputPattern(c.pattern.c_str()), c.expected);
  }
}

TEST(CheckOutputPatternTest, RefusalMessagesAreOneLineNamingThePattern) {
  for (PATTERN_CHECK check : {pattern_bad_conversions, pattern_too_long}) {
    const std::string message = PatternRefusalMessage(check, "x%s");
    EXPECT_NE(message.find("'x%s'"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // A newline in the pattern is escaped, not printed.
    const std::string broken = PatternRefusalMessage(check, "x\n%s");
    // The message must hold a backslash followed by n, which keeps it on one line even when the
    // pattern is not.
    EXPECT_NE(broken.find("'x\\n%s'"), std::string::npos) << broken;
    EXPECT_EQ(broken.find('\n'), std::string::npos) << broken;
  }
  EXPECT_NE(PatternRefusalMessage(pattern_too_long, "p").find("1019"), std::string::npos);
  // An accepted pattern has no refusal text.
  EXPECT_EQ(PatternRefusalMessage(pattern_ok, "%d"), "");
}

TEST(CheckOutputPatternImageFormatTest, NamesMustEndInAWrittenImageFormat) {
  // The ending is judged without regard to case and on the name as formatted: "lv%d.png%%" yields
  // names ending in ".png%", so it is refused.
  const CPatternCase cases[] = {
      {"out_%02d.ppm", pattern_ok},
      {"out_%02d.PGM", pattern_ok},
      {"lv%d.pnm", pattern_ok},
      {"lv%d.png", pattern_ok},
      {"lv%d.jpg", pattern_ok},
      {"dir.v2/lv%d.JPEG", pattern_ok},
      {"100%%.x_%d.png", pattern_ok},
      {"lv%d.tif", pattern_unsupported_format},
      {"lv%d", pattern_unsupported_format},
      {"lv%d.", pattern_unsupported_format},
      {"dir.png/lv%d", pattern_unsupported_format},  // the last dot is in a folder name
      {"lv.%d", pattern_unsupported_format},          // the number is the extension
      {"lv%d.png.bsi", pattern_unsupported_format},
      {"lv%d.png%%", pattern_unsupported_format},
  };
  for (const CPatternCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Each pattern has to pass the general check first, so that a refusal on the next line can
    // only come from the ending.
    ASSERT_EQ(CheckOutputPattern(c.pattern.c_str()), pattern_ok);
    EXPECT_EQ(CheckOutputPatternImageFormat(c.pattern.c_str()), c.expected);
  }
  const std::string message = PatternRefusalMessage(pattern_unsupported_format, "lv%d.tif");
  EXPECT_EQ(message,
            "Output pattern 'lv%d.tif' refused: its names must end in .pgm, .ppm, .pnm, .png, "
            ".jpg or .jpeg");
}

TEST(FormatLevelFileNameTest, FormatsTheLevelNumberIntoTheBuffer) {
  char name[kFileNameBufferSize];
  ASSERT_TRUE(FormatLevelFileName("cup_level_%02d.ppm", 1, name));
  EXPECT_STREQ(name, "cup_level_01.ppm");
  ASSERT_TRUE(FormatLevelFileName("cup_level_%02d.ppm", 123, name));
  EXPECT_STREQ(name, "cup_level_123.ppm");
  // The first two percent signs give one literal percent, and the third starts the conversion.
  ASSERT_TRUE(FormatLevelFileName("a%%%d", 2147483647, name));
  EXPECT_STREQ(name, "a%2147483647");
  // CheckOutputPattern would refuse this pattern, since ten digits would make 1028 characters. The
  // formatter looks only at the level it is given: level 7 makes 1019 and fits, level 10 makes
  // 1020 and fails.
  const std::string longest = std::string(1018, 'n') + "%d";
  ASSERT_TRUE(FormatLevelFileName(longest.c_str(), 7, name));
  EXPECT_EQ(std::string(name), std::string(1018, 'n') + "7");
  EXPECT_FALSE(FormatLevelFileName(longest.c_str(), 10, name));
  // On failure the buffer holds an empty string, neither a cut-off name nor the one from the
  // previous call.
  EXPECT_STREQ(name, "");
}

}  // namespace
