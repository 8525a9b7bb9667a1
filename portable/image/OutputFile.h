#ifndef QUARROW_IMAGE_OUTPUTFILE_H
#define QUARROW_IMAGE_OUTPUTFILE_H

/// Writing an image file whole or not at all. Internal to image/.

#include "image/ImageFormat.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace image {
namespace detail {

/// Whether `fileName` names a regular file (not a device, pipe or folder).
bool IsRegularFile(const char* fileName);

/// Creates the file, lets `write` fill it (true when it wrote everything),
/// and closes it; removes a partly written regular file if anything fails
/// (never a device such as /dev/full). std::bad_alloc is thrown on after
/// the file is removed, so that running out of memory is not taken for a
/// write error.
template <class WRITER>
bool WriteFileWith(const char* fileName, WRITER write) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) return false;
  bool written = false;
  bool outOfMemory = false;
  try {
    written = write(file) && std::fflush(file) == 0 && !std::ferror(file);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
    written = false;
  }
  written = (std::fclose(file) == 0) && written;
  if (!written && IsRegularFile(fileName)) std::remove(fileName);
  if (outOfMemory) throw std::bad_alloc();
  return written;
}

/// Writes the bytes as the whole file (WriteFileWith).
bool WriteBytes(const char* fileName, const BYTES& bytes);

/// Lets `encode` write into memory and returns the bytes. PNG and JPEG are
/// encoded this way so that a failing file never reaches the libraries:
/// libjpeg's writer has no way back from a write error. std::bad_alloc is
/// thrown on, the memory freed.
template <class ENCODER>
bool EncodeInMemory(ENCODER encode, BYTES& bytes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return false;
  bool encoded = false;
  bool outOfMemory = false;
  try {
    encode(memory);
    encoded = std::fflush(memory) == 0 && !std::ferror(memory);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
    encoded = false;
  }
  encoded = std::fclose(memory) == 0 && encoded;  // buffer and size are final now
  std::unique_ptr<char, void (*)(void*)> owned(buffer, std::free);
  if (outOfMemory) throw std::bad_alloc();
  if (encoded) bytes.assign(buffer, buffer + size);
  return encoded;
}

}  // namespace detail
}  // namespace image

#endif
