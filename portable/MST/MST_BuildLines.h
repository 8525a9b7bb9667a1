#ifndef QUARROW_MST_MST_BUILDLINES_H
#define QUARROW_MST_MST_BUILDLINES_H

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

/// The lines a pyramid build prints, in the order in which the build makes
/// them. Progress lines ("*", " Level n: ...") go to one stream, report lines
/// (what went wrong, such as a file that could not be written) to another;
/// both may be the same stream, and progress lines may be dropped.
///
/// A level's progress line may have to wait: the report lines of its files
/// follow it, and those files may be written later, on another thread. So a
/// line can be reserved first and given its text and its reports later;
/// every line is printed as soon as it and every line before it are
/// complete. Reserve, SetText and Complete may be called from any thread.
class CBuildLines {
 public:
  typedef std::size_t TICKET;

  /// Progress lines go to `progress` (dropped when null), report lines to
  /// `reports` (dropped when null).
  CBuildLines(std::ostream* progress, std::ostream* reports) : mProgress(progress), mReports(reports) {}
  CBuildLines(const CBuildLines&) = delete;
  CBuildLines& operator=(const CBuildLines&) = delete;
  /// Prints what is complete; a line still pending is an error of the caller.
  ~CBuildLines();

  /// A complete progress line.
  void Progress(const std::string& line);
  /// A complete report line.
  void Report(const std::string& line);

  /// Reserves the place of a progress line that will be followed by the
  /// report lines of work not yet done.
  TICKET Reserve();
  /// The text of a reserved progress line.
  void SetText(TICKET ticket, const std::string& line);
  /// The report lines of a reserved line (none when all went well); the line
  /// is complete once it also has its text.
  void Complete(TICKET ticket, const std::vector<std::string>& reports);

  /// Whether every line has been printed.
  bool AllPrinted() const;

 private:
  struct CEntry {
    std::string mText;
    bool mHasText = false;
    bool mComplete = false;
    bool mIsReport = false;
    std::vector<std::string> mReports;
  };

  /// Prints and drops the complete lines at the front; mMutex held.
  void PrintReady();

  std::ostream* mProgress;
  std::ostream* mReports;
  mutable std::mutex mMutex;
  std::deque<CEntry> mPending;  // the lines not printed yet, oldest first
  TICKET mFirstTicket = 0;      // the ticket of mPending.front()
};

#endif
