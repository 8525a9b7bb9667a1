/*
 * Reads regular files into memory through stdio, turning each failure into a short reason phrase.
 * A path is checked by name, opened as a raw descriptor, checked again through that descriptor and
 * only then wrapped in a stream. The whole-file reader chains the open and the bounded read, and
 * closes the stream itself whether or not the read succeeded.
 */
#include "common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow {

std::string NotRegular(unsigned int mode) {
  const char* kind = S_ISDIR(mode)    ? "a folder"
                     : S_ISLNK(mode)  ? "a symbolic link"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("not a regular file but ") + kind;
}

std::FILE* OpenRegularFile(const char* path, std::string& reason) {
  if (path == nullptr || *path == '\0') {
    reason = "no file name";
    return nullptr;
  }
  struct stat before;
  if (::stat(path, &before) != 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(before.st_mode)) {
    reason = NotRegular(before.st_mode);
    return nullptr;
  }
  // O_NOCTTY keeps a terminal that took the name after the stat from becoming the controlling one,
  // and O_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    // The reason is taken before close, which may overwrite errno.
    reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(opened.st_mode)) {
    reason = NotRegular(opened.st_mode);
    ::close(fd);
    return nullptr;
  }
  // Reads of a regular file never block; the flag only kept the open from
  // waiting, and is cleared so that stdio sees an ordinary descriptor.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the stream owns the descriptor and fclose releases both; on failure the descriptor
  // must still be closed here.
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

bool ReadFromFile(std::FILE* file, std::vector<unsigned char>& bytes, std::size_t limit,
                  std::string& reason) {
  unsigned char chunk[1 << 16];
  while (bytes.size() < limit) {
    // Bytes already held count towards the limit: with 10 held and a limit of 100, at most 90 are
    // requested.
    const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    const std::size_t n = std::fread(chunk, 1, want, file);
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means the end of the file or an error; ferror below tells them apart.
    if (n < want) break;
  }
  if (std::ferror(file)) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadRegularFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason) {
  std::FILE* file = OpenRegularFile(path, reason);
  if (file == nullptr) return false;
  // Cleared only once the open has succeeded, so a refused path leaves the caller's bytes as they
  // were.
  bytes.clear();
  const bool read = ReadFromFile(file, bytes, bytes.max_size(), reason);
  std::fclose(file);
  return read;
}

}  // namespace quarrow
