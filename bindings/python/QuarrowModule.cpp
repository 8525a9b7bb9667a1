// The native part of the Python package `quarrow`: pyramid builds in memory,
// and the program's image and segment-index readers. The package's Python code checks the arguments and gives them
// their Python form; this part checks again what it relies on, so that no
// call can crash the interpreter.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_BuildContext.h"
#include "MST/MST_ContractionLoop.h"
#include "MST/MST_LevelArrays.h"
#include "MST/MST_RepeatableRandom.h"
#include "MST/MST_StepCommandWarnings.h"
#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "common/Parallel.h"
#include "common/PixelCount.h"
#include "image/GaussianSmoothing.h"
#include "image/TImage.h"
#include "image/image.h"

namespace py = pybind11;

namespace {

typedef py::array_t<std::uint8_t, py::array::c_style> BYTES;
typedef py::array_t<std::int32_t, py::array::c_style> INTS;

/// A C-ordered numpy array over a block of CLevelArrays, which frees the
/// block when it goes.
template <typename T>
py::array_t<T, py::array::c_style> Adopt(CLevelArrays::BLOCK block, const std::vector<py::ssize_t>& shape) {
  T* data = static_cast<T*>(block.get());
  py::capsule owner(data, [](void* p) { std::free(p); });
  block.release();
  return py::array_t<T, py::array::c_style>(shape, data, owner);
}

/// The result of one build: face numbers and labels (levels, height, width),
/// region counts per level, level images (levels, height, width[, 3]).
py::tuple Build(BYTES image, std::int32_t k, int strategy, const std::string& steps, double sigma,
                std::int32_t minSize, double mergeFraction) {
  if (image.ndim() != 2 && !(image.ndim() == 3 && image.shape(2) == 3))
    throw py::value_error("image must have the shape (height, width) or (height, width, 3)");
  const long height = static_cast<long>(image.shape(0));
  const long width = static_cast<long>(image.shape(1));
  const long bytesPerPixel = image.ndim() == 3 ? 3 : 1;
  if (width < 2 || height < 2) throw py::value_error("image must be at least 2 by 2 pixels");
  if (!BaseLevelFitsIndexes(width, height))
    throw py::value_error("image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is more than the pyramid's 32-bit indexes can hold");
  if (k <= 0) throw py::value_error("k must be above 0");
  if (strategy != MIS && strategy != MIES && strategy != D3P) throw py::value_error("unknown reduction");
  if (steps.find('\0') != std::string::npos) throw py::value_error("steps must not hold a NUL character");
  if (!(sigma >= 0.0 && sigma <= image::kLargestSmoothingSigma))
    throw py::value_error("sigma must be a number from 0 to " + std::to_string(int(image::kLargestSmoothingSigma)));
  if (minSize < 0) throw py::value_error("min_size must be 0 or more");
  if (!(mergeFraction > 0.0 && mergeFraction <= 1.0))
    throw py::value_error("merge_fraction must be a number above 0 and at most 1");

  std::vector<unsigned char> pixels(image.data(), image.data() + width * height * bytesPerPixel);
  bool built = false;
  std::ostringstream reports;
  std::unique_ptr<CLevelArrays> levels;
  {
    py::gil_scoped_release released;
    image::SmoothGaussian(image::TImagePointer<unsigned char>(static_cast<std::int32_t>(width),
                                                              static_cast<std::int32_t>(height),
                                                              static_cast<std::int32_t>(bytesPerPixel),
                                                              pixels.data()),
                          sigma);
    levels.reset(new CLevelArrays(width, height, bytesPerPixel, pixels.data()));
    CBuildLines lines(nullptr, &reports);
    CBuildContext context;
    context.mK = k;
    context.mMinSize = minSize;
    context.mMergeFraction = mergeFraction;
    context.mStrategy = static_cast<DECIMATION_STRATEGY>(strategy);
    context.mStepCommands = steps.c_str();
    // The numbers the command line draws from rand(), whatever else in
    // this process draws from it, and whichever thread builds.
    ResetRepeatableRandom();
    context.mRandom = RepeatableRandom;
    context.mLines = &lines;
    context.mSink = levels->Sink();
    PYRAMID pyramid;
    long gridHeight = 0, gridWidth = 0;
    built = BuildSegmentationPyramid(width, height, bytesPerPixel, pixels.data(), pyramid, gridHeight,
                                     gridWidth, context, keep_regions_below_top);
  }
  if (!built) {
    std::string reason = reports.str();
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    throw py::value_error("the pyramid could not be built: " + reason);
  }

  const long count = levels->LevelCount();
  py::array_t<std::int32_t> regionCounts(count);
  for (long level = 0; level < count; ++level) regionCounts.mutable_at(level) = levels->RegionCount(level);
  std::vector<py::ssize_t> imageShape = {count, height, width};
  if (bytesPerPixel == 3) imageShape.push_back(3);
  // The arrays take the blocks of the build over as they are.
  INTS faces = Adopt<std::int32_t>(levels->TakeFaceNumbers(), {count, height, width});
  INTS labels = Adopt<std::int32_t>(levels->TakeLabels(), {count, height, width});
  BYTES images = Adopt<std::uint8_t>(levels->TakeImages(), imageShape);
  return py::make_tuple(faces, labels, regionCounts, images);
}

/// An image file read as the command line reads it: (height, width) or
/// (height, width, 3) bytes.
BYTES ReadImage(const std::string& path) {
  std::int32_t width = 0, height = 0, channels = 0;
  if (image::ReadImageSize(path.c_str(), width, height, channels) && !BaseLevelFitsIndexes(width, height))
    throw py::value_error("cannot read " + companion::Quoted(path) + ": " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels are more than the pyramid's 32-bit indexes can hold");
  image::TImage<unsigned char> loaded;
  std::string reason;
  bool read = false;
  {
    py::gil_scoped_release released;
    read = image::LoadImage(path.c_str(), loaded, reason);
  }
  if (!read) throw py::value_error("cannot read " + companion::Quoted(path) + ": " + reason);
  if (loaded.PixelDimension() != 1 && loaded.PixelDimension() != 3)
    throw py::value_error("cannot read " + companion::Quoted(path) + ": neither grey nor colour");
  std::vector<py::ssize_t> shape = {loaded.Height(), loaded.Width()};
  if (loaded.PixelDimension() == 3) shape.push_back(3);
  BYTES result(shape);
  std::memcpy(result.mutable_data(), loaded.Data(),
              static_cast<std::size_t>(loaded.Width()) * loaded.Height() * loaded.PixelDimension());
  return result;
}

/// A segment-index file (".bsi") or a segmentation text file (".seg") as
/// (height, width) region indexes.
INTS ReadSegmentation(const std::string& path) {
  segmentation::SEGMENTATION grid;
  try {
    grid = companion::LoadSegments(path);
  } catch (const companion::CInputError& error) {
    throw py::value_error(error.mMessage);
  }
  INTS result({grid.mHeight, grid.mWidth});
  std::memcpy(result.mutable_data(), grid.mIndexes.data(), grid.mIndexes.size() * sizeof(std::int32_t));
  return result;
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() = "The native part of quarrow; use the functions of the package itself.";
  module.attr("MIS") = int(MIS);
  module.attr("MIES") = int(MIES);
  module.attr("D3P") = int(D3P);
  module.def("build", &Build, py::arg("image"), py::arg("k"), py::arg("strategy"), py::arg("steps"),
             py::arg("sigma"), py::arg("min_size"), py::arg("merge_fraction"),
             "Builds a pyramid: (face numbers, labels, region counts, level images).");
  module.def(
      "step_command_warnings",
      [](const std::string& steps) {
        if (steps.find('\0') != std::string::npos) throw py::value_error("steps must not hold a NUL character");
        return StepCommandWarnings(steps.c_str());
      },
      py::arg("steps"), "What a build would silently do with a step command string, one line each.");
  module.def(
      "pixel_count",
      [](const std::string& text, std::int64_t imagePixels, const std::string& name) {
        quarrow::CPixelCount count;
        if (!quarrow::ReadPixelCount(text, count))
          throw py::value_error(name + " must be a whole number of pixels from 0 to 2147483647, or a share of the "
                                "image from 0% to 100% such as \"0.1%\", not " + companion::Quoted(text));
        return quarrow::PixelsOf(count, imagePixels);
      },
      py::arg("text"), py::arg("image_pixels"), py::arg("name"),
      "A number of pixels given as on the command line (\"100\" or \"0.1%\") for an image of so many pixels.");
  module.def("set_thread_count", &quarrow::SetThreadCount, py::arg("count"),
             "The threads of the builds that follow; 0 for the default.");
  module.def("read_image", &ReadImage, py::arg("path"), "An image file as the command line reads it.");
  module.def("read_segmentation", &ReadSegmentation, py::arg("path"),
             "A .bsi or .seg file as (height, width) region indexes.");
}
