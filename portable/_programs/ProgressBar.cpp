#include "_programs/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kCells = 20;
constexpr double kRedrawSeconds = 0.1;
/// The width taken when the terminal does not tell its own.
constexpr std::size_t kDefaultColumns = 80;

/// The columns of the terminal behind `terminal`, asked anew each time, as
/// the window may be resized during a run.
std::size_t TerminalColumns(std::FILE* terminal) {
  struct winsize size;
  if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

/// "[#####---------------]" with `filled` of kCells cells filled.
std::string Cells(int filled) {
  filled = std::max(0, std::min(kCells, filled));
  return "[" + std::string(filled, '#') + std::string(kCells - filled, '-') + "]";
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace

std::string ProgressText(const CProgressState& state) {
  std::string text = "quarrow ";
  if (!state.mBuilt) {
    // Each level merges a share of the regions left: on a log scale the
    // cells fill about evenly, level after level.
    const double all = std::log(double(std::max<std::int64_t>(state.mPixels, 2)));
    const double left = std::log(double(std::max<std::int64_t>(state.mRegionsLeft, 1)));
    text += Cells(static_cast<int>(kCells * (1.0 - left / all)));
    text += " level " + std::to_string(state.mLevelsBuilt) + ", " + std::to_string(state.mRegionsLeft) +
            (state.mRegionsLeft == 1 ? " region" : " regions") + " left; files of " +
            std::to_string(state.mLevelsWritten) + (state.mLevelsWritten == 1 ? " level, " : " levels, ") +
            Megabytes(state.mBytesWritten);
    return text;
  }
  const std::int32_t levels = state.mLevelsBuilt;
  text += Cells(levels > 0 ? static_cast<int>(std::int64_t(kCells) * state.mLevelsWritten / levels) : kCells);
  text += " files of " + std::to_string(state.mLevelsWritten) + " of " + std::to_string(state.mLevelsBuilt) +
          " levels, " + Megabytes(state.mBytesWritten);
  if (state.mLevelsWritten >= state.mLevelsBuilt || state.mSecondsLeft < 0.0) return text;
  if (state.mSecondsLeft >= 1.0)
    text += ", about " + std::to_string(std::lround(state.mSecondsLeft)) + " s left";
  else
    text += ", less than 1 s left";
  return text;
}

std::string FitToColumns(const std::string& text, std::size_t columns) {
  const std::size_t room = columns > 0 ? columns - 1 : 0;
  if (text.size() <= room) return text;
  // The figures start after the cells; the first of them is always kept.
  const std::size_t figures = text.find("] ");
  if (figures != std::string::npos) {
    for (std::size_t at = room; at > figures; --at)
      if ((text[at] == ',' || text[at] == ';') && text[at + 1] == ' ') return text.substr(0, at);
  }
  return text.substr(0, room);
}

CProgressBar::CProgressBar(std::FILE* terminal, std::int64_t pixels)
    : mTerminal(terminal), mLines(*this), mStart(std::chrono::steady_clock::now()) {
  mState.mPixels = pixels;
  mState.mRegionsLeft = pixels;
}

CProgressBar::~CProgressBar() {
  std::lock_guard<std::mutex> lock(mMutex);
  Erase();
}

void CProgressBar::LevelBuilt(std::int32_t level, std::int64_t regions) {
  std::lock_guard<std::mutex> lock(mMutex);
  mState.mLevelsBuilt = level;
  mState.mRegionsLeft = regions;
  Draw(false);
}

void CProgressBar::LevelWritten(std::uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mState.mLevelsWritten;
  mState.mBytesWritten += bytes;
  mLastWrite = Seconds();
  mSecondsPerLevel = mLastWrite / mState.mLevelsWritten;
  if (mState.mBuilt)
    mState.mSecondsLeft = mSecondsPerLevel * std::max(0, mState.mLevelsBuilt - mState.mLevelsWritten);
  Draw(false);
}

void CProgressBar::BuildEnded() {
  std::lock_guard<std::mutex> lock(mMutex);
  mState.mBuilt = true;
  mState.mSecondsLeft = mSecondsPerLevel * std::max(0, mState.mLevelsBuilt - mState.mLevelsWritten);
  Draw(true);
}

std::streambuf* CProgressBar::Lines(std::streambuf* out) {
  std::lock_guard<std::mutex> lock(mMutex);
  mLines.mOut = out;
  return &mLines;
}

double CProgressBar::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

void CProgressBar::Draw(bool now) {
  mPending = true;
  if (mInLine) return;
  const double seconds = Seconds();
  if (!now && mLastDraw >= 0.0 && seconds - mLastDraw < kRedrawSeconds) return;
  // A text as wide as the terminal would wrap, and "\r" would go back to
  // the start of its last row only: it is cut one column short. "\r" goes
  // back to the start of the line, "\x1b[K" clears what is left of an
  // earlier, longer text.
  const std::string text = FitToColumns(ProgressText(mState), TerminalColumns(mTerminal));
  const std::string line = '\r' + text + "\x1b[K";
  std::fputs(line.c_str(), mTerminal);
  std::fflush(mTerminal);
  mDrawn = true;
  mPending = false;
  mLastDraw = seconds;
}

void CProgressBar::Erase() {
  if (!mDrawn) return;
  std::fputs("\r\x1b[K", mTerminal);
  std::fflush(mTerminal);
  mDrawn = false;
}

CProgressBar::CLineBuffer::int_type CProgressBar::CLineBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize CProgressBar::CLineBuffer::xsputn(const char* text, std::streamsize count) {
  std::lock_guard<std::mutex> lock(mBar.mMutex);
  if (count <= 0) return 0;
  if (!mBar.mInLine) {
    mBar.Erase();
    mBar.mInLine = true;
  }
  const std::streamsize written = mOut->sputn(text, count);
  if (written == count && text[count - 1] == '\n') {
    // A whole line: on the terminal before the bar is drawn under it.
    mOut->pubsync();
    mBar.mInLine = false;
    if (mBar.mPending || mBar.mLastDraw >= 0.0) mBar.Draw(true);
  }
  return written;
}

int CProgressBar::CLineBuffer::sync() {
  std::lock_guard<std::mutex> lock(mBar.mMutex);
  return mOut->pubsync();
}
