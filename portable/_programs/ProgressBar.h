#ifndef QUARROW_PROGRAMS_PROGRESSBAR_H
#define QUARROW_PROGRAMS_PROGRESSBAR_H

/// A progress bar on a terminal for a long run: while the pyramid is built,
/// the last level and the regions left, with the files written so far; once
/// it is built, the level files still to write, their megabytes and the time
/// left. The bar is one line, narrower than the terminal (cut short when it
/// does not fit), redrawn in place at most ten times a second, and erased
/// when the run ends, so that the terminal keeps only what the run printed.
/// It is meant for standard error when that is a terminal.
///
/// When standard output goes to the same terminal, its lines must pass
/// through `Lines()`: the bar is erased before each and drawn again after
/// it, so that no line is drawn over. Levels can be reported from any
/// thread.
///
/// The bar writes to a C stream, not to std::cerr: std::cerr flushes
/// std::cout before every write, which would pass through `Lines()` while
/// the bar is drawn.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <streambuf>
#include <string>

/// What the bar shows.
struct CProgressState {
  std::int64_t mPixels = 0;           // regions at the base level
  std::int32_t mLevelsBuilt = 0;      // levels above the base built so far
  std::int64_t mRegionsLeft = 0;      // regions of the last level built
  bool mBuilt = false;                // the build made its last level
  std::int32_t mLevelsWritten = 0;    // levels whose chosen files were written
  std::uint64_t mBytesWritten = 0;    // bytes of those files
  double mSecondsLeft = -1.0;         // once built: the time the files still take; -1 unknown
};

/// The bar's text for the state, without line end: a bar of 20 cells, then
/// the figures. While the pyramid is built the cells stand for the regions
/// merged, on a log scale (each level merges a share of the regions left);
/// afterwards for the levels whose files were written.
std::string ProgressText(const CProgressState& state);

/// The text cut to fit a terminal of `columns` columns without touching
/// its last one (where a terminal may wrap): whole figures are dropped from
/// the end, at their ", " or "; ", and only a text that has no such place
/// early enough is cut within a figure.
std::string FitToColumns(const std::string& text, std::size_t columns);

class CProgressBar {
 public:
  /// Draws on `terminal`. `pixels`: the regions of the base level.
  CProgressBar(std::FILE* terminal, std::int64_t pixels);
  /// Erases the bar.
  ~CProgressBar();
  CProgressBar(const CProgressBar&) = delete;
  CProgressBar& operator=(const CProgressBar&) = delete;

  /// Level `level` was built and holds `regions` regions.
  void LevelBuilt(std::int32_t level, std::int64_t regions);
  /// The files of one more level were written, `bytes` of them.
  void LevelWritten(std::uint64_t bytes);
  /// The build made its last level.
  void BuildEnded();

  /// A stream buffer to put in front of `out` for the lines that go to the
  /// bar's terminal too; valid while the bar lives.
  std::streambuf* Lines(std::streambuf* out);

 private:
  /// Passes characters on to the terminal's other stream, with the bar
  /// erased while a line is written.
  class CLineBuffer : public std::streambuf {
   public:
    explicit CLineBuffer(CProgressBar& bar) : mBar(bar) {}
    std::streambuf* mOut = nullptr;

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    CProgressBar& mBar;
  };

  /// Draws the bar when it may be: not inside another line, and not more
  /// often than ten times a second unless `now`. mMutex held.
  void Draw(bool now);
  /// Erases the bar if it is drawn. mMutex held.
  void Erase();
  double Seconds() const;

  std::FILE* mTerminal;
  std::mutex mMutex;
  CProgressState mState;
  CLineBuffer mLines;
  std::chrono::steady_clock::time_point mStart;
  double mLastDraw = -1.0;
  double mLastWrite = 0.0;      // when the last level's files were written
  double mSecondsPerLevel = 0;  // the mean time between two levels' files
  bool mDrawn = false;        // the bar stands on the terminal
  bool mInLine = false;       // a line of the other stream is half written
  bool mPending = false;      // a change waits to be drawn
};

#endif
