#include "image/GaussianSmoothing.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/TImage.h"

namespace {

typedef image::TImage<unsigned char> IMAGE;
typedef std::vector<unsigned char> SAMPLES;

IMAGE ImageOf(long width, long height, long channels, const SAMPLES& samples) {
  IMAGE img;
  img.Reset(width, height, channels, 0);
  EXPECT_EQ(img.mBuffer.size(), samples.size());
  img.mBuffer = samples;
  img.mData = img.mBuffer.data();
  return img;
}

TEST(GaussianSmoothingTest, RadiusIsTheCeilingOfFourSigma) {
  const struct {
    double sigma;
    int radius;
  } cases[] = {{0.0, 0}, {0.25, 1}, {0.26, 2}, {0.5, 2}, {0.75, 3}, {0.8, 4}, {1.0, 4}, {100.0, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    EXPECT_EQ(image::GaussianKernelRadius(c.sigma), c.radius);
    if (c.sigma > 0.0) {
      EXPECT_EQ(image::GaussianKernel(c.sigma).size(), static_cast<std::size_t>(2 * c.radius + 1));
    }
  }
}

TEST(GaussianSmoothingTest, KernelWeightsAreNormalisedGaussianSamples) {
  // S = 0.5, r = 2: exp(-t^2 / 0.5) = e^-8, e^-2, 1, e^-2, e^-8
  //   = 0.00033546, 0.13533528, 1, ... ; sum 1.27134149.
  const std::vector<double> kernel = image::GaussianKernel(0.5);
  ASSERT_EQ(kernel.size(), 5u);
  const double expected[] = {0.00026387, 0.10645077, 0.78657073, 0.10645077, 0.00026387};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(kernel[i], expected[i], 1e-8) << "tap " << i - 2;
  EXPECT_EQ(kernel[0], kernel[4]);
  EXPECT_EQ(kernel[1], kernel[3]);
}

TEST(GaussianSmoothingTest, ImpulseBecomesTheProductOfTwoKernels) {
  // 255 at the centre of a 5 by 5 grey image, S = 0.5 (weights above): the
  // result at (x, y) is 255 g(x - 2) g(y - 2). Centre 255 * 0.78657^2 =
  // 157.77; beside it 255 * 0.78657 * 0.10645 = 21.35; diagonal
  // 255 * 0.10645^2 = 2.89; two steps away 255 * 0.78657 * 0.00026 = 0.05.
  IMAGE img = ImageOf(5, 5, 1,
                      {0, 0, 0,   0, 0,  //
                       0, 0, 0,   0, 0,  //
                       0, 0, 255, 0, 0,  //
                       0, 0, 0,   0, 0,  //
                       0, 0, 0,   0, 0});
  image::SmoothGaussian(img, 0.5);
  EXPECT_EQ(img.mBuffer, (SAMPLES{0, 0,  0,   0,  0,  //
                                  0, 3,  21,  3,  0,  //
                                  0, 21, 158, 21, 0,  //
                                  0, 3,  21,  3,  0,  //
                                  0, 0,  0,   0,  0}));
}

TEST(GaussianSmoothingTest, ChannelsAreSmoothedApartWithClampedBorders) {
  // S = 1, r = 4, weights g(0..4) = 0.398943, 0.241971, 0.053991, 0.004432,
  // 0.000134. On a 5 by 5 image every tap beyond the border reads the border
  // sample. Channel 0 is 200 in the last column only: at column x the taps
  // t >= 4 - x all land there, so the value is 200 times their sum:
  //   x = 4: 200 * 0.699469 = 139.89 -> 140    x = 3: 200 * 0.300527 = 60.11 -> 60
  //   x = 2: 200 * 0.058557 = 11.71  -> 12     x = 1: 200 * 0.004566 = 0.91  -> 1
  //   x = 0: 200 * 0.000134 = 0.03   -> 0
  // and the column pass leaves each column's constant as it is. Channel 2 is
  // 200 in the last row only, the same along the other direction. Channel 1
  // is constant and stays so.
  SAMPLES samples;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      samples.push_back(x == 4 ? 200 : 0);
      samples.push_back(77);
      samples.push_back(y == 4 ? 200 : 0);
    }
  }
  IMAGE img = ImageOf(5, 5, 3, samples);
  image::SmoothGaussian(img, 1.0);
  const unsigned char ramp[] = {0, 1, 12, 60, 140};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
      const unsigned char* pixel = &img.mBuffer[(y * 5 + x) * 3];
      EXPECT_EQ(pixel[0], ramp[x]);
      EXPECT_EQ(pixel[1], 77);
      EXPECT_EQ(pixel[2], ramp[y]);
    }
  }
}

TEST(GaussianSmoothingTest, UniformImagesStayExactlyUniform) {
  // The weights add up to 1 only within rounding; the result must still round
  // back to the value, also at the ends of the range.
  for (double sigma : {0.3, 0.8, 1.7, 5.0}) {
    for (unsigned char value : {0, 1, 128, 254, 255}) {
      SCOPED_TRACE(testing::Message() << "sigma " << sigma << ", value " << int(value));
      IMAGE img = ImageOf(7, 4, 3, SAMPLES(7 * 4 * 3, value));
      image::SmoothGaussian(img, sigma);
      EXPECT_EQ(img.mBuffer, SAMPLES(7 * 4 * 3, value));
    }
  }
}

// Also a sigma so small that 2 sigma^2 underflows: its kernel is the middle
// tap alone, never the 0 / 0 of the formula.
TEST(GaussianSmoothingTest, SigmaZeroAndTheTiniestSigmasLeaveEveryByte) {
  const SAMPLES samples = {0, 255, 3, 77, 1, 254, 128, 9, 200, 31, 64, 250};
  for (double sigma : {0.0, 1e-300, 1e-160, 0.01}) {
    SCOPED_TRACE(sigma);
    IMAGE img = ImageOf(2, 2, 3, samples);
    image::SmoothGaussian(img, sigma);
    EXPECT_EQ(img.mBuffer, samples);
  }
  EXPECT_EQ(image::GaussianKernel(1e-300), (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST(GaussianSmoothingDeathTest, SigmaOutsideTheRangeIsAProgrammingError) {
  IMAGE img = ImageOf(2, 2, 1, {1, 2, 3, 4});
  EXPECT_DEATH(image::SmoothGaussian(img, -0.5), "sigma >= 0.0");
  EXPECT_DEATH(image::SmoothGaussian(img, image::kLargestSmoothingSigma * 2), "sigma >= 0.0");
}

}  // namespace
