/*
 * Checks the one-line progress text and how it is shortened to the width of a terminal. Building
 * and Writing make the states of a run's two phases, and ProgressText must turn each into the
 * exact line, its bar following the regions left at first and the levels written afterwards.
 * FitToColumns is tried by itself on a fixed text of the same form.
 */
#include "_programs/ProgressBar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// mBuilt and mSecondsLeft keep their defaults, so the rows made with this alone rely on those
// defaults giving the building text.
CProgressState Building(std::int64_t pixels, std::int32_t level, std::int64_t regions, std::int32_t written,
                        std::uint64_t bytes) {
  CProgressState state;
  state.mPixels = pixels;
  state.mLevelsBuilt = level;
  state.mRegionsLeft = regions;
  state.mLevelsWritten = written;
  state.mBytesWritten = bytes;
  return state;
}

// One region left would fill the bar by the building rule, so a part-filled bar shows that the
// written levels count instead: 10 of 40 gives 5 of the 20 cells.
CProgressState Writing(std::int32_t levels, std::int32_t written, std::uint64_t bytes, double secondsLeft) {
  CProgressState state = Building(10000, levels, 1, written, bytes);
  state.mBuilt = true;
  state.mSecondsLeft = secondsLeft;
  return state;
}

TEST(ProgressTextTest, RegionsWhileBuildingThenFilesAndTimeLeft) {
  const struct Case {
    CProgressState state;
    std::string text;
  } cases[] = {
      // 10000 pixels: 100 regions left is half way on the log scale, 1 all the way.
      {Building(10000, 0, 10000, 0, 0), "quarrow [--------------------] level 0, 10000 regions left; files of 0 levels, 0.0 MB"},
      {Building(10000, 7, 100, 1, 40016), "quarrow [##########----------] level 7, 100 regions left; files of 1 level, 0.0 MB"},
      {Building(10000, 30, 1, 29, 1260000), "quarrow [####################] level 30, 1 region left; files of 29 levels, 1.3 MB"},
      {Writing(40, 10, 52340000, 12.4), "quarrow [#####---------------] files of 10 of 40 levels, 52.3 MB, about 12 s left"},
      {Writing(40, 39, 99990000, 0.3), "quarrow [###################-] files of 39 of 40 levels, 100.0 MB, less than 1 s left"},
      // Nothing left to write, or no time known yet: no time.
      {Writing(40, 40, 100000000, 0.0), "quarrow [####################] files of 40 of 40 levels, 100.0 MB"},
      {Writing(3, 0, 0, -1.0), "quarrow [--------------------] files of 0 of 3 levels, 0.0 MB"},
      // A build that made no level.
      {Writing(0, 0, 0, 0.0), "quarrow [####################] files of 0 of 0 levels, 0.0 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cells are rounded down, as 39 of 40 levels is 19.5 cells and shows 19. Megabytes are
    // millions of bytes rounded to the nearest tenth, so 1260000 gives 1.3.
    EXPECT_EQ(ProgressText(c.state), c.text);
  }
}

TEST(ProgressTextTest, CutShortOfTheTerminalsLastColumnAtAFigure) {
  const std::string text =
      "quarrow [#####---------------] level 7, 100 regions left; files of 1 level, 0.0 MB";
  // The widths below follow from this length: 82 characters need 83 columns, and without the 8 of
  // the megabytes figure the remaining 74 need 75.
  ASSERT_EQ(text.size(), 82u);
  const struct Case {
    std::size_t columns;
    std::string fitted;
  } cases[] = {
      {200, text},
      {83, text},
      // The last column stays free; whole figures go from the end.
      {82, "quarrow [#####---------------] level 7, 100 regions left; files of 1 level"},
      {75, "quarrow [#####---------------] level 7, 100 regions left; files of 1 level"},
      {74, "quarrow [#####---------------] level 7, 100 regions left"},
      {57, "quarrow [#####---------------] level 7, 100 regions left"},
      {56, "quarrow [#####---------------] level 7"},
      // The first figure is cut within when nothing less fits, the cells too.
      {36, "quarrow [#####---------------] leve"},
      {10, "quarrow ["},
      {1, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    // Zero columns must give an empty text too: the width is unsigned, so taking one off for the
    // free column would wrap round to a huge number.
    EXPECT_EQ(FitToColumns(text, c.columns), c.fitted);
  }
}

}  // namespace
