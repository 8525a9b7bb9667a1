#include "MST/MST_LevelArrays.h"

#include <utility>

#include "MST/MST_LevelOutput.h"
#include "common/Assert.h"
#include "image/TImage.h"

CLevelArrays::CLevelArrays(long width, long height, long bytesPerPixel, const unsigned char* basePixels)
    : mWidth(width), mHeight(height), mBytesPerPixel(bytesPerPixel) {
  Q_ASSERT(width > 0 && height > 0 && (bytesPerPixel == 1 || bytesPerPixel == 3));
  const long pixels = width * height;
  std::vector<std::int32_t> faces(pixels);
  for (long p = 0; p < pixels; ++p) faces[p] = static_cast<std::int32_t>(p == 0 ? 0 : p + 1);
  Append(std::move(faces), std::vector<unsigned char>(basePixels, basePixels + pixels * bytesPerPixel));
}

CLevelSink CLevelArrays::Sink() {
  CLevelSink sink;
  sink.mOnLevel = [this](const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
    Record(pyramid);
    lines.Complete(ticket, {});
  };
  return sink;
}

// The top level's face number and mean colour at every pixel.
void CLevelArrays::Record(const PYRAMID& pyramid) {
  const long top = pyramid.LevelCount() - 1;
  const std::vector<INDEX>& baseToTop = pyramid.BaseToLevelFaceChange(top);
  const long pixels = mWidth * mHeight;
  Q_ASSERT_MSG(static_cast<long>(baseToTop.size()) == pixels + 1, "one base face per pixel and the background");
  std::vector<std::int32_t> faces(pixels);
  for (long p = 0; p < pixels; ++p) faces[p] = baseToTop[p == 0 ? 0 : p + 1];

  image::TImage<unsigned char> picture;
  SavePyramidLevel_toImage(pyramid, top, mHeight + 1, mWidth + 1, mBytesPerPixel, picture);
  Append(std::move(faces), std::vector<unsigned char>(picture.Data(), picture.Data() + pixels * mBytesPerPixel));
}

// Labels are handed out in row-major order of first appearance.
void CLevelArrays::Append(std::vector<std::int32_t> faceNumbers, std::vector<unsigned char> image) {
  std::int32_t largest = 0;
  for (std::int32_t face : faceNumbers) {
    Q_ASSERT(face >= 0);
    if (face > largest) largest = face;
  }
  mLabelOfFace.assign(static_cast<std::size_t>(largest) + 1, -1);
  std::vector<std::int32_t> labels(faceNumbers.size());
  std::int32_t count = 0;
  for (std::size_t p = 0; p < faceNumbers.size(); ++p) {
    std::int32_t& label = mLabelOfFace[faceNumbers[p]];
    if (label < 0) label = count++;
    labels[p] = label;
  }
  mFaceNumbers.push_back(std::move(faceNumbers));
  mLabels.push_back(std::move(labels));
  mRegionCounts.push_back(count);
  mImages.push_back(std::move(image));
}
