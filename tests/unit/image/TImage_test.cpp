/*
 * Checks that an image's data pointer, sizes and sample buffer stay in step through construction,
 * Reset, copies and moves. The pointer aims into the image's own buffer, so each transfer has to
 * re-aim it; the tests compare Data() with mBuffer.data() for this. The death tests cover the
 * sizes Reset must refuse.
 */
#include "image/TImage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

typedef image::TImage<unsigned char> IMAGE;

// Takes the base view, so an IMAGE can be passed directly; the samples are copied out for
// comparison by value.
std::vector<unsigned char> Samples(const image::TImagePointer<unsigned char>& view) {
  const unsigned char* d = view.Data();
  return std::vector<unsigned char>(d, d + view.Width() * view.Height() * view.PixelDimension());
}

TEST(TImageTest, NewImageIsOneGreyPixelHoldingZero) {
  IMAGE img;
  EXPECT_EQ(img.Width(), 1);
  EXPECT_EQ(img.Height(), 1);
  EXPECT_EQ(img.PixelDimension(), 1);
  ASSERT_EQ(img.mBuffer.size(), 1u);
  EXPECT_EQ(img.Data(), img.mBuffer.data());
  EXPECT_EQ(img.Data()[0], 0);
}

TEST(TImageTest, ResetDiscardsContentAndFillsEverySample) {
  IMAGE img;
  img.Reset(4, 3, 3, 9);
  // Index 5 also lies within the 18 samples of the smaller image, so a leftover 200 would show.
  img.mData[5] = 200;
  img.Reset(3, 2, 3, 7);
  EXPECT_EQ(img.Width(), 3);
  EXPECT_EQ(img.Height(), 2);
  EXPECT_EQ(img.PixelDimension(), 3);
  EXPECT_EQ(img.Data(), img.mBuffer.data());
  EXPECT_EQ(Samples(img), std::vector<unsigned char>(18, 7));
}

TEST(TImageTest, CopiesAndMovesOwnTheirSamples) {
  IMAGE a;
  a.Reset(2, 1, 1, 5);
  IMAGE b(a);
  b.mData[0] = 6;
  EXPECT_NE(b.Data(), a.Data());
  EXPECT_EQ(Samples(a), (std::vector<unsigned char>{5, 5}));

  IMAGE c;
  // Declared first and assigned after, so that copy assignment runs and not the copy constructor.
  c = b;
  c.mData[1] = 8;
  EXPECT_EQ(Samples(b), (std::vector<unsigned char>{6, 5}));
  EXPECT_EQ(Samples(c), (std::vector<unsigned char>{6, 8}));

  IMAGE d(std::move(c));
  EXPECT_EQ(Samples(d), (std::vector<unsigned char>{6, 8}));
  EXPECT_EQ(d.Data(), d.mBuffer.data());
  // The moved-from image is still a valid image.
  EXPECT_EQ(c.Data(), c.mBuffer.data());
  EXPECT_EQ(c.mBuffer.size(), size_t(c.Width() * c.Height() * c.PixelDimension()));

  IMAGE e;
  e = std::move(d);
  EXPECT_EQ(Samples(e), (std::vector<unsigned char>{6, 8}));
  EXPECT_EQ(e.Data(), e.mBuffer.data());
  EXPECT_EQ(d.Data(), d.mBuffer.data());

  // Passed as a view without a copy.
  const image::TImagePointer<unsigned char>& view = e;
  EXPECT_EQ(view.Data(), e.mBuffer.data());
}

TEST(TImageDeathTest, ResetRefusesEmptyAndOversizedImages) {
  IMAGE img;
  EXPECT_DEATH(img.Reset(0, 1, 1, 0), "width>0 && height>0 && pixelDimension>0");
  EXPECT_DEATH(img.Reset(1, -1, 1, 0), "width>0 && height>0 && pixelDimension>0");
  EXPECT_DEATH(img.Reset(1, 1, 0, 0), "width>0 && height>0 && pixelDimension>0");
  // 2^16 * 2^16 samples do not fit 32 bits; nor does a width beyond them.
  EXPECT_DEATH(img.Reset(65536, 65536, 1, 0), "width\\*height\\*pixelDimension<=2147483647");
  // Cut to 32 bits this width would be 0. The shift needs a 64-bit long.
  EXPECT_DEATH(img.Reset(1L << 32, 1, 1, 0), "width\\*height\\*pixelDimension<=2147483647");
  // 46341 squared is 2147488281, just over the limit; 46340 squared would still fit.
  EXPECT_DEATH(img.Reset(46341, 46341, 1, 0), "width\\*height\\*pixelDimension<=2147483647");
}

}  // namespace
