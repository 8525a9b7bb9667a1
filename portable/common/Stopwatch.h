#ifndef QUARROW_COMMON_STOPWATCH_H
#define QUARROW_COMMON_STOPWATCH_H

#include <chrono>
#include <ctime>

/// The clock of the progress figures, in seconds: the process's processor
/// time (clock() / 1000000), or wall-clock time where worker threads would
/// make processor time, summed over them, overstate a step.
class CStopwatch {
 public:
  explicit CStopwatch(bool wallClock) : mWallClock(wallClock) {}
  double Now() const {
    if (mWallClock) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    return std::clock() / 1000000.0;
  }

 private:
  bool mWallClock;
};

#endif
