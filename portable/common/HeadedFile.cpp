/*
 * Writes a head and a body to a file, at fixed offsets for a regular file still at its start and
 * through the stream otherwise.
 */
#include "common/HeadedFile.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace quarrow {

namespace {

/// Writes all the bytes at the offset; false on an error.
bool WriteAllAt(int fd, const unsigned char* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t written = ::pwrite(fd, bytes, count, offset);
    if (written < 0) {
      // Interrupted before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

}  // namespace

bool WriteHeadAndBody(std::FILE* file, const void* head, std::size_t headBytes, const void* body,
                      std::size_t bodyBytes) {
  struct stat status;
  const int fd = ::fileno(file);
  // A pipe has no offsets to write at, and a stream already past 0 must be continued in order.
  const bool direct = fd >= 0 && std::ftell(file) == 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!direct) {
    return std::fwrite(head, 1, headBytes, file) == headBytes &&
           (bodyBytes == 0 || std::fwrite(body, 1, bodyBytes, file) == bodyBytes);
  }
  // The body goes first, so that a failure there leaves the head unwritten.
  return WriteAllAt(fd, static_cast<const unsigned char*>(body), bodyBytes, static_cast<off_t>(headBytes)) &&
         WriteAllAt(fd, static_cast<const unsigned char*>(head), headBytes, 0);
}

}  // namespace quarrow
