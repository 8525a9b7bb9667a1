/*
 * Checks the warnings that StepCommandWarnings gives for a string of step commands, by comparing
 * the whole returned vector with the expected texts. One test feeds strings that must give an
 * empty vector; the other pairs each string with its exact messages in order. Between them they
 * pin down the order [r][b][r][c][r], in which places may be left out, and the range 0 to 1 for
 * the number after r. The tests share no state.
 */
#include "MST/MST_StepCommandWarnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StepCommandWarningsTest, CommandsCarriedOutAsWrittenGiveNone) {
  // These strings mark the edges of what is accepted: 0 and 1 themselves are in range, a number
  // may follow a space or have an exponent, and r may stand without one. "rrr" passes because the
  // order has three places for r, with b and c left out between them; a fourth r would find no
  // place.
  for (const char* commands : {"bc", "BC", "", "r0.2bcr0.5", "r1bc", "br1c", "bcr1", "rrr", "r0br0cr0", "c", "r",
                               "r 0.5b", "r1e-1c", "rc", "br"}) {
    SCOPED_TRACE(commands);
    EXPECT_EQ(StepCommandWarnings(commands), std::vector<std::string>());
  }
  // A null pointer gives the same result as the empty string above.
  EXPECT_EQ(StepCommandWarnings(nullptr), std::vector<std::string>());
}

TEST(StepCommandWarningsTest, WhatTheReadingDoesSilentlyIsTold) {
  const std::string everyEdge = ": a rejection probability above 1 counts as 1 and rejects every candidate edge";
  const std::string noEdge = ": a rejection probability below 0 counts as 0 and rejects no edge";
  // The warnings are listed in reading order. In "bb0.5c" the second b fits no open place, so
  // reading ends there and its number gets no warning of its own.
  const struct Case {
    const char* commands;
    std::vector<std::string> warnings;
  } cases[] = {
      {"r20bc", {"step command 'r20'" + everyEdge}},
      {"bcr1.5", {"step command 'r1.5'" + everyEdge}},
      {"r2br3cr4", {"step command 'r2'" + everyEdge, "step command 'r3'" + everyEdge, "step command 'r4'" + everyEdge}},
      {"rinfbc", {"step command 'rinf'" + everyEdge}},
      {"r-0.5bc", {"step command 'r-0.5'" + noEdge}},
      {"rnanbc",
       {"step command 'rnan': a rejection probability that is not a number counts as 0 and rejects no edge"}},
      {"b5c", {"step command 'b5': b takes no number, so the number is ignored"}},
      {"bC300", {"step command 'C300': c takes no number, so the number is ignored"}},
      // Reading stops at a letter that is not a command ...
      {"xbc", {"step commands 'xbc': 'x' is not a step command (r, b or c), so 'xbc' is ignored"}},
      {"bxc", {"step commands 'bxc': 'x' is not a step command (r, b or c), so 'xc' is ignored"}},
      {"b c", {"step commands 'b c': ' ' is not a step command (r, b or c), so ' c' is ignored"}},
      // ... and at a command that fits no open place.
      {"cb", {"step commands 'cb': 'b' does not fit the order [r][b][r][c][r] after 'c', so 'b' is ignored"}},
      {"bcb", {"step commands 'bcb': 'b' does not fit the order [r][b][r][c][r] after 'bc', so 'b' is ignored"}},
      {"bb0.5c",
       {"step commands 'bb0.5c': 'b0.5' does not fit the order [r][b][r][c][r] after 'b', so 'b0.5c' is ignored"}},
      {"rrrr", {"step commands 'rrrr': 'r' does not fit the order [r][b][r][c][r] after 'rrr', so 'r' is ignored"}},
      {"rbrcrb",
       {"step commands 'rbrcrb': 'b' does not fit the order [r][b][r][c][r] after 'rbrcr', so 'b' is ignored"}},
      // Control characters are escaped, so that each warning stays one line.
      {"b\nc", {"step commands 'b\\nc': '\\n' is not a step command (r, b or c), so '\\nc' is ignored"}},
      // A letter of several UTF-8 bytes is shown whole; a broken sequence byte by byte.
      {"b\xc3\xa9" "c",
       {"step commands 'b\xc3\xa9" "c': '\xc3\xa9' is not a step command (r, b or c), so '\xc3\xa9" "c' is ignored"}},
      {"b\xe2\x82\xac" "c",
       {"step commands 'b\xe2\x82\xac" "c': '\xe2\x82\xac' is not a step command (r, b or c), so '\xe2\x82\xac" "c' is "
        "ignored"}},
      {"b\xc3" "c", {"step commands 'b\\xC3c': '\\xC3' is not a step command (r, b or c), so '\\xC3c' is ignored"}},
      // What was read before the stop is told too; nothing after it.
      {"r5cb9r7",
       {"step command 'r5'" + everyEdge,
        "step commands 'r5cb9r7': 'b9' does not fit the order [r][b][r][c][r] after 'r5c', so 'b9r7' is ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    // Comparing whole vectors makes an extra warning fail too: "r5cb9r7" must give two, none for
    // r7.
    EXPECT_EQ(StepCommandWarnings(c.commands), c.warnings);
  }
}

}  // namespace
