#include "common/ReplacedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/InputFile.h"

namespace quarrow {

namespace {

/// The permissions of a new file under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// Writes all the bytes; false on the first failure (errno set).
bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason) {
  if (path.empty()) {
    reason = "no file name";
    return false;
  }
  struct stat there;
  if (::lstat(path.c_str(), &there) == 0) {
    if (!S_ISREG(there.st_mode)) {
      reason = NotRegular(there.st_mode);
      return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      reason = std::strerror(errno);
      return false;
    }
  } else if (errno != ENOENT) {
    reason = std::strerror(errno);
    return false;
  }
  // mkstemp creates the file with O_EXCL: a name that exists, a link among
  // them, is never opened.
  std::vector<char> temporary(path.begin(), path.end());
  const char suffix[] = ".partial-XXXXXX";
  temporary.insert(temporary.end(), suffix, suffix + sizeof suffix);
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool written = ::fchmod(descriptor, NewFileMode()) == 0 && WriteAll(descriptor, bytes);
  const int writeError = errno;
  written = ::close(descriptor) == 0 && written;
  if (written && ::rename(temporary.data(), path.c_str()) == 0) return true;
  reason = std::strerror(written ? errno : writeError);
  ::unlink(temporary.data());
  return false;
}

}  // namespace quarrow
