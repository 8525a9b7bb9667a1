#include "MST/MST_BuildLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace {

// A reserved line holds back every line after it until it has its text and
// its reports; then they all come out in the order they were made, reports
// right after their own line.
TEST(CBuildLinesTest, LinesComeOutInBuildOrderWhateverOrderTheyCompleteIn) {
  std::ostringstream out;
  CBuildLines lines(&out, &out);
  lines.Progress("*");
  const CBuildLines::TICKET first = lines.Reserve();
  const CBuildLines::TICKET second = lines.Reserve();
  lines.Progress("*");
  EXPECT_EQ(out.str(), "*\n");

  lines.SetText(second, " Level 2");
  lines.Complete(second, {"Could not write b!"});
  lines.Complete(first, {"Could not write a!", "Could not add a!"});
  EXPECT_EQ(out.str(), "*\n") << "the first reserved line has no text yet";
  EXPECT_FALSE(lines.AllPrinted());
  lines.SetText(first, " Level 1");
  EXPECT_EQ(out.str(), "*\n Level 1\nCould not write a!\nCould not add a!\n Level 2\nCould not write b!\n*\n");
  EXPECT_TRUE(lines.AllPrinted());
}

// Progress lines and report lines go to their own streams; a missing
// progress stream drops the progress lines only.
TEST(CBuildLinesTest, ProgressAndReportsGoToTheirOwnStreams) {
  std::ostringstream reports;
  CBuildLines lines(nullptr, &reports);
  lines.Progress("*");
  const CBuildLines::TICKET level = lines.Reserve();
  lines.Report("Error loading image, creating pyramid or unspported colorspace");
  lines.SetText(level, " Level 1");
  lines.Complete(level, {"Could not write a!"});
  EXPECT_EQ(reports.str(), "Could not write a!\nError loading image, creating pyramid or unspported colorspace\n");
}

// Completions from other threads: the order on the stream is still the
// order of reservation.
TEST(CBuildLinesTest, CompletionsFromOtherThreadsKeepTheOrder) {
  std::ostringstream out;
  {
    CBuildLines lines(&out, &out);
    std::vector<CBuildLines::TICKET> tickets;
    for (int i = 0; i < 50; ++i) tickets.push_back(lines.Reserve());
    std::vector<std::thread> threads;
    for (int i = 49; i >= 0; --i) {
      threads.emplace_back([&lines, &tickets, i] {
        lines.SetText(tickets[i], "line " + std::to_string(i));
        lines.Complete(tickets[i], {});
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
