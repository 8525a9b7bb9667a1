#include "MST/MST_ContractionLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

}  // namespace
