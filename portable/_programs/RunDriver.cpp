#include "_programs/RunDriver.h"

#include "MST/MST_segm_file_io.h"
#include "_programs/OutputPattern.h"
#include "common/Index.h"
#include "image/image.h"

#include <cstdint>
#include <ctime>
#include <iostream>

static_assert(int(reduction_mis) == int(MIS) && int(reduction_mies) == int(MIES) &&
                  int(reduction_d3p) == int(D3P),
              "the command line's reduction choice must name the same strategies");

bool DoRGB_MSTSegmentation(const char* inputFile, const char* outputPattern, PYRAMID& pyramid,
                           long K, long& gridHeight, long& gridWidth, const char* stepCommands,
                           DECIMATION_STRATEGY strategy) {
  // An image whose pyramid would not fit 32-bit indexes is refused from its
  // header, before its pixels are read.
  std::int32_t width = 0, height = 0, channels = 0;
  if (image::ReadImageSize(inputFile, width, height, channels) && !BaseLevelFitsIndexes(width, height)) {
    std::cout << "Could not load input image " << inputFile << ": " << width << " x " << height
              << " pixels are more than the pyramid's 32-bit indexes can hold!" << std::endl;
    return false;
  }
  image::TImage<unsigned char> inputImage;
  if (!image::LoadImage(inputFile, inputImage)) {
    std::cout << "Could not load input image " << inputFile << "!" << std::endl;
    return false;
  }
  std::cout << "Input image: " << inputFile << ", " << inputImage.Width() << " x "
            << inputImage.Height() << std::endl;
  std::cout << "Output pattern: " << outputPattern << std::endl;
  std::cout << "K: " << K << std::endl;
  std::cout << "Step Commands: " << stepCommands << std::endl;
  if (inputImage.PixelDimension() != 1 && inputImage.PixelDimension() != 3) {
    std::cout << "Error loading image, creating pyramid or unspported colorspace" << std::endl;
    return false;
  }

  const std::clock_t start = std::clock();
  const bool built = BuildSegmentationPyramid(
      inputImage.Width(), inputImage.Height(), inputImage.PixelDimension(), inputImage.Data(),
      static_cast<std::int32_t>(K), pyramid, gridHeight, gridWidth, strategy, outputPattern,
      stepCommands);
  const std::clock_t end = std::clock();
  std::cout << " Total time:  " << (end - start) / 1000000.0 << "s " << std::endl;
  return built;
}

bool SavePyramidLevels(const char* outputPattern, const PYRAMID& pyramid, long gridHeight,
                       long gridWidth) {
  bool allWritten = true;
  image::TImage<unsigned char> levelImage;
  const INDEX levelCount = pyramid.LevelCount();
  for (INDEX level = 1; level < levelCount; ++level) {
    SavePyramidLevel_toImage(pyramid, level, gridHeight, gridWidth, levelImage);
    char name[kFileNameBufferSize];
    if (!FormatLevelFileName(outputPattern, level, name)) {
      std::cout << "Could not write level image " << level << " of pattern " << outputPattern
                << "!" << std::endl;
      allWritten = false;
    } else if (!image::SaveImage(name, levelImage)) {
      std::cout << "Could not write level image " << name << "!" << std::endl;
      allWritten = false;
    }
  }
  return allWritten;
}

CRunOutcome RunSegmentation(const CRunParameters& parameters) {
  CRunOutcome outcome;
  PYRAMID pyramid;
  pyramid.Reset(true, false, false, false, false);
  // The run reads the levels below the top only for their regions.
  pyramid.mKeepWholeLevels = false;
  long gridHeight = 0, gridWidth = 0;
  const char* pattern = parameters.mOutputPattern.c_str();

  const std::int32_t indexFailuresBefore = segmentIndexOutputFailures;
  outcome.mPyramidBuilt = DoRGB_MSTSegmentation(
      parameters.mInputFile.c_str(), pattern, pyramid, parameters.mK, gridHeight, gridWidth,
      parameters.mStepCommands.c_str(), static_cast<DECIMATION_STRATEGY>(parameters.mStrategy));
  outcome.mSegmentIndexFilesWritten = segmentIndexOutputFailures == indexFailuresBefore;
  outcome.mLevelImagesWritten = SavePyramidLevels(pattern, pyramid, gridHeight, gridWidth);
  return outcome;
}
