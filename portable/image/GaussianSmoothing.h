#ifndef QUARROW_IMAGE_GAUSSIANSMOOTHING_H
#define QUARROW_IMAGE_GAUSSIANSMOOTHING_H

/// Gaussian smoothing of an 8-bit image before it becomes the base level.
///
/// With standard deviation S > 0 (in pixels) the kernel has the radius
/// r = ceil(4 S) and the 2 r + 1 weights exp(-t^2 / (2 S^2)), t = -r .. r,
/// each divided by their sum (added in order of t). Every channel is
/// smoothed on its own, first along the columns, then along the rows; a
/// sample outside the image is the nearest sample on the border (clamped
/// coordinates). The sums are kept in double precision between the two
/// passes and only the result is rounded to the nearest integer (halves
/// upwards) and limited to 0 .. 255, so a smoothed image is again an
/// ordinary 8-bit image and everything after it runs unchanged.
///
/// S = 0 leaves the image as it is, byte for byte.

#include <vector>

#include "image/TImagePointer.h"

namespace image {

/// The largest standard deviation accepted: radius 400, wider than any
/// detail a segmentation could still find after it.
constexpr double kLargestSmoothingSigma = 100.0;

/// The kernel radius for S: ceil(4 S); 0 for S = 0.
int GaussianKernelRadius(double sigma);

/// The 2 r + 1 normalised weights for S > 0, from t = -r to t = r.
std::vector<double> GaussianKernel(double sigma);

/// Smooths every sample of the image in place. S must be a number from 0 to
/// kLargestSmoothingSigma (an always-on check); the caller refuses others.
void SmoothGaussian(const TImagePointer<unsigned char>& image, double sigma);

}  // namespace image

#endif
