/*
 * Queues output lines and prints them strictly in the order they were queued, even when their text
 * or reports arrive late from other threads. Each public call takes the mutex, and those that can
 * finish a line run PrintReady, which stops at the first unfinished entry.
 */
#include "MST/MST_BuildLines.h"

#include <ostream>

#include "common/Assert.h"

CBuildLines::~CBuildLines() {
  std::lock_guard<std::mutex> lock(mMutex);
  PrintReady();
}

void CBuildLines::Progress(const std::string& line) {
  std::lock_guard<std::mutex> lock(mMutex);
  CEntry entry;
  entry.mText = line;
  entry.mHasText = entry.mComplete = true;
  mPending.push_back(std::move(entry));
  PrintReady();
}

void CBuildLines::Report(const std::string& line) {
  std::lock_guard<std::mutex> lock(mMutex);
  CEntry entry;
  entry.mText = line;
  entry.mHasText = entry.mComplete = entry.mIsReport = true;
  mPending.push_back(std::move(entry));
  PrintReady();
}

CBuildLines::TICKET CBuildLines::Reserve() {
  std::lock_guard<std::mutex> lock(mMutex);
  mPending.emplace_back();
  // Tickets count on over the whole life of the object: with 4 lines printed and 3 pending, the
  // new one included, the ticket is 4 + 3 - 1 = 6.
  return mFirstTicket + mPending.size() - 1;
}

void CBuildLines::SetText(TICKET ticket, const std::string& line) {
  std::lock_guard<std::mutex> lock(mMutex);
  Q_ASSERT_MSG(ticket >= mFirstTicket && ticket - mFirstTicket < mPending.size(), "a reserved line is pending");
  CEntry& entry = mPending[ticket - mFirstTicket];
  entry.mText = line;
  entry.mHasText = true;
  PrintReady();
}

void CBuildLines::Complete(TICKET ticket, const std::vector<std::string>& reports) {
  std::lock_guard<std::mutex> lock(mMutex);
  Q_ASSERT_MSG(ticket >= mFirstTicket && ticket - mFirstTicket < mPending.size(), "a reserved line is pending");
  CEntry& entry = mPending[ticket - mFirstTicket];
  entry.mReports = reports;
  entry.mComplete = true;
  PrintReady();
}

bool CBuildLines::AllPrinted() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPending.empty();
}

// Does not lock by itself, since std::mutex is not recursive and the callers already hold it.
void CBuildLines::PrintReady() {
  while (!mPending.empty() && mPending.front().mHasText && mPending.front().mComplete) {
    const CEntry& entry = mPending.front();
    std::ostream* out = entry.mIsReport ? mReports : mProgress;
    if (out) *out << entry.mText << std::endl;
    if (mReports) {
      for (const std::string& report : entry.mReports) *mReports << report << std::endl;
    }
    mPending.pop_front();
    // Must go with every pop, or ticket - mFirstTicket would index the wrong entry.
    ++mFirstTicket;
  }
}
