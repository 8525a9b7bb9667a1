/*
 * Writes a byte buffer to a file, removing a regular one on failure.
 */
#include "image/OutputFile.h"

#include <sys/stat.h>

namespace image {
namespace detail {

bool IsRegularFile(const char* fileName) {
  struct stat info;
  // stat follows symbolic links, so a link to a device is not regular.
  return ::stat(fileName, &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteBytes(const char* fileName, const BYTES& bytes) {
  return WriteFileWith(fileName, [&](std::FILE* file) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}

}  // namespace detail
}  // namespace image
