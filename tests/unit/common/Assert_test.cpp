/*
 * Pins the text a failed check dies with, and single evaluation.
 */
#include "common/Assert.h"

#include <gtest/gtest.h>

TEST(AssertDeathTest, FailedCheckPrintsTheExpressionAndStops) {
  int level = 3;
  EXPECT_DEATH(Q_ASSERT(level>=0 && level<2), "Assertion failed: level>=0 && level<2");
  EXPECT_DEATH(Q_ASSERT_MSG(level == 4, "i!=j"), "Assertion failed: i!=j");
}

TEST(AssertTest, PassingCheckDoesNothing) {
  int calls = 0;
  // Evaluating the condition twice would leave calls at 2, skipping it at 0.
  Q_ASSERT(++calls == 1);
  EXPECT_EQ(calls, 1);
}
