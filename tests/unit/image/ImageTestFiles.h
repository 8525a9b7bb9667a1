#ifndef QUARROW_TESTS_UNIT_IMAGE_IMAGETESTFILES_H
#define QUARROW_TESTS_UNIT_IMAGE_IMAGETESTFILES_H

// Small helpers for the image file tests: whole-file reads and writes of
// byte strings.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace image_test {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The bytes of a list of sample values 0..255.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace image_test

#endif
