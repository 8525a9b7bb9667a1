#ifndef QUARROW_FUZZ_FUZZINPUTFILE_H
#define QUARROW_FUZZ_FUZZINPUTFILE_H

// The readers under test take file names, and the image loader and the
// segment-index readers choose the format by the name. So each input is
// written to a file of this process with the extension that selects the
// reader. The files lie in $QUARROW_FUZZ_TMPDIR, else /dev/shm (memory, so
// millions of inputs do not wear a disk), else /tmp, and are removed at exit.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace fuzz {

/// The folder for this process's input files.
inline std::string FuzzTempFolder() {
  if (const char* dir = std::getenv("QUARROW_FUZZ_TMPDIR")) {
    if (*dir) return dir;
  }
  struct stat info;
  if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  if (const char* dir = std::getenv("TMPDIR")) {
    if (*dir) return dir;
  }
  return "/tmp";
}

/// One file name per process and role, such as quarrow-fuzz-1234-in.pnm.
class CFuzzFile {
 public:
  explicit CFuzzFile(const char* roleAndExtension)
      : mPath(FuzzTempFolder() + "/quarrow-fuzz-" + std::to_string(::getpid()) + "-" +
              roleAndExtension) {}
  ~CFuzzFile() { std::remove(mPath.c_str()); }
  CFuzzFile(const CFuzzFile&) = delete;
  CFuzzFile& operator=(const CFuzzFile&) = delete;

  const char* Path() const { return mPath.c_str(); }

  /// Replaces the file's content by the bytes; false if it could not.
  bool Write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(mPath.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
  }

  /// The whole file; empty if it cannot be read.
  std::string Read() const {
    std::string bytes;
    if (std::FILE* file = std::fopen(mPath.c_str(), "rb")) {
      char chunk[4096];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
      std::fclose(file);
    }
    return bytes;
  }

 private:
  std::string mPath;
};

}  // namespace fuzz

#endif
