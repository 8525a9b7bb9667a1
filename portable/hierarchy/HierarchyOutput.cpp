#include "hierarchy/HierarchyOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "common/Assert.h"

namespace hierarchy {

namespace {

/// A name in the folder of `path` that no other output of any process
/// takes at the same time: short, so that it fits wherever the name does.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter(0);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + ".qtree-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".partial";
}

/// Writes all the bytes at the descriptor's position; false on any failure.
bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

CHierarchyOutput::~CHierarchyOutput() {
  if (!mFinished) Abandon();
}

void CHierarchyOutput::Begin(INDEX width, INDEX height, INDEX channels, bool scales) {
  Q_ASSERT(!mEncoder);
  mEncoder.reset(new CHierarchyEncoder(width, height, channels, scales));
  // The header with no level yet; Finish writes the count.
  mBytes.clear();
  mEncoder->Header(mBytes);
  if (!mToFile) return;
  mTemporary = TemporaryName(mPath);
  mDescriptor = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (mDescriptor < 0) mTemporary.clear();
  mFailed = mDescriptor < 0 || !WriteAll(mDescriptor, mBytes.data(), mBytes.size());
}

// A file takes each block as soon as it is encoded; memory keeps them all.
std::uint64_t CHierarchyOutput::AddLevel(const std::vector<INDEX>& up, const CLevel& level) {
  Q_ASSERT(mEncoder && !mFinished);
  const bool first = mEncoder->LevelCount() == 0;
  if (mToFile) mBytes.clear();
  const std::size_t before = mBytes.size();
  mEncoder->EncodeLevel(up, level, mBytes);
  const std::uint64_t added = mBytes.size() - before;
  if (mToFile) {
    if (!mFailed && !WriteAll(mDescriptor, mBytes.data(), mBytes.size())) mFailed = true;
    // Level 1's block, of the pixels' size, does not stay for the levels above.
    if (first) std::vector<unsigned char>().swap(mBytes);
  }
  return added;
}

INDEX CHierarchyOutput::LevelCount() const { return mEncoder ? mEncoder->LevelCount() : 0; }

bool CHierarchyOutput::Finish() {
  Q_ASSERT(mEncoder && !mFinished);
  std::vector<unsigned char> header;
  mEncoder->Header(header);
  if (!mToFile) {
    std::copy(header.begin(), header.end(), mBytes.begin());
    mFinished = true;
    return true;
  }
  bool written = !mFailed;
  if (written) {
    written = ::lseek(mDescriptor, 0, SEEK_SET) == 0 && WriteAll(mDescriptor, header.data(), header.size());
  }
  if (mDescriptor >= 0) {
    written = ::close(mDescriptor) == 0 && written;
    mDescriptor = -1;
  }
  written = written && std::rename(mTemporary.c_str(), mPath.c_str()) == 0;
  if (!written && !mTemporary.empty()) std::remove(mTemporary.c_str());
  mTemporary.clear();
  mBytes.clear();
  mBytes.shrink_to_fit();
  mFinished = true;
  return written;
}

void CHierarchyOutput::Abandon() {
  if (mDescriptor >= 0) {
    ::close(mDescriptor);
    mDescriptor = -1;
  }
  if (!mTemporary.empty()) std::remove(mTemporary.c_str());
  mTemporary.clear();
  mBytes.clear();
  mFinished = true;
}

}  // namespace hierarchy
