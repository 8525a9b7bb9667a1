#ifndef QUARROW_TESTS_SUPPORT_IMAGECHECKS_H
#define QUARROW_TESTS_SUPPORT_IMAGECHECKS_H

// What the image tests compare: the samples of an image as plain numbers,
// the rows of their tables of files that load or are refused, and the check
// that a refused load leaves the image as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"

namespace testsupport {

/// Every sample of the image, row by row, the channels of a pixel together.
inline std::vector<int> Samples(const image::TImagePointer<unsigned char>& view) {
  const unsigned char* d = view.Data();
  return std::vector<int>(d, d + view.Width() * view.Height() * view.PixelDimension());
}

/// The samples 1, 2, ..., n.
inline std::vector<int> OneTo(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

/// A file that must load, and the image it holds.
struct CLoadCase {
  const char* name;
  std::string content;
  int width, height, channels;
  std::vector<int> samples;
};

/// A file that must be refused.
struct CRefusedCase {
  const char* name;
  std::string content;
};

/// Loading `path` must fail and leave the image as it was.
inline void ExpectRefused(const std::string& path) {
  image::TImage<unsigned char> img;
  img.Reset(2, 1, 3, 42);
  EXPECT_FALSE(image::LoadImage(path.c_str(), img));
  EXPECT_EQ(img.Width(), 2);
  EXPECT_EQ(img.Height(), 1);
  EXPECT_EQ(img.PixelDimension(), 3);
  EXPECT_EQ(Samples(img), std::vector<int>(6, 42));
}

}  // namespace testsupport

#endif
