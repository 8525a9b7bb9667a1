#include "image/GaussianSmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/Assert.h"

namespace image {

namespace {

/// The sample position of a kernel tap, clamped to the line 0 .. n - 1.
std::ptrdiff_t Clamped(std::ptrdiff_t position, std::ptrdiff_t n) {
  return position < 0 ? 0 : (position >= n ? n - 1 : position);
}

/// A smoothed value as a sample: nearest integer, halves upwards, in 0 .. 255.
unsigned char ToSample(double value) {
  const double rounded = std::floor(value + 0.5);
  if (rounded <= 0.0) return 0;
  if (rounded >= 255.0) return 255;
  return static_cast<unsigned char>(rounded);
}

}  // namespace

int GaussianKernelRadius(double sigma) {
  Q_ASSERT(sigma >= 0.0 && sigma <= kLargestSmoothingSigma);
  return static_cast<int>(std::ceil(4.0 * sigma));
}

std::vector<double> GaussianKernel(double sigma) {
  Q_ASSERT(sigma > 0.0);
  const int radius = GaussianKernelRadius(sigma);
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0.0;
  for (int t = -radius; t <= radius; ++t) {
    // The middle weight is 1 whatever S; for an S so small that 2 S^2
    // underflows to 0 the others are 0, and the smoothing leaves the image.
    const double weight = t == 0 ? 1.0 : std::exp(-static_cast<double>(t) * t / (2.0 * sigma * sigma));
    kernel[t + radius] = weight;
    sum += weight;
  }
  for (double& weight : kernel) weight /= sum;
  return kernel;
}

void SmoothGaussian(const TImagePointer<unsigned char>& image, double sigma) {
  Q_ASSERT(sigma >= 0.0 && sigma <= kLargestSmoothingSigma);
  if (sigma == 0.0) return;
  const std::vector<double> kernel = GaussianKernel(sigma);
  const std::ptrdiff_t radius = GaussianKernelRadius(sigma);
  const std::ptrdiff_t width = image.Width(), height = image.Height(), channels = image.PixelDimension();
  const std::ptrdiff_t rowSamples = width * channels;
  // Every output sample reads the unsmoothed neighbourhood, so the pass reads
  // from a copy and writes into the image.
  const std::vector<unsigned char> source(image.Data(), image.Data() + rowSamples * height);
  // One row of the column pass, kept in full precision for the row pass.
  std::vector<double> columnPass(rowSamples);
  for (std::ptrdiff_t y = 0; y < height; ++y) {
    std::fill(columnPass.begin(), columnPass.end(), 0.0);
    for (std::ptrdiff_t t = -radius; t <= radius; ++t) {
      const unsigned char* row = &source[Clamped(y + t, height) * rowSamples];
      const double weight = kernel[t + radius];
      for (std::ptrdiff_t i = 0; i < rowSamples; ++i) columnPass[i] += weight * row[i];
    }
    unsigned char* out = image.Data() + y * rowSamples;
    for (std::ptrdiff_t x = 0; x < width; ++x) {
      for (std::ptrdiff_t c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (std::ptrdiff_t t = -radius; t <= radius; ++t) {
          sum += kernel[t + radius] * columnPass[Clamped(x + t, width) * channels + c];
        }
        out[x * channels + c] = ToSample(sum);
      }
    }
  }
}

}  // namespace image
