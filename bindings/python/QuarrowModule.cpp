// The native part of the Python package `quarrow`: pyramid builds in memory,
// and the program's image and segment-index readers. The package's Python code checks the arguments and gives them
// their Python form; this part checks again what it relies on, so that no
// call can crash the interpreter.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_BuildContext.h"
#include "MST/MST_ContractionLoop.h"
#include "MST/MST_LevelFiles.h"
#include "MST/MST_RepeatableRandom.h"
#include "MST/MST_StepCommandWarnings.h"
#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "common/MemoryRoom.h"
#include "common/NumberText.h"
#include "common/Parallel.h"
#include "common/PixelCount.h"
#include "common/Processors.h"
#include "image/GaussianSmoothing.h"
#include "image/TImage.h"
#include "image/image.h"
#include "evaluation/BestCuts.h"
#include "evaluation/EvaluationReport.h"
#include "evaluation/HierarchyEvaluation.h"
#include "evaluation/Labelling.h"
#include "evaluation/LevelEvaluation.h"
#include "evaluation/MatchingMemory.h"
#include "hierarchy/HierarchyFile.h"
#include "hierarchy/HierarchyFromLabels.h"
#include "hierarchy/HierarchyOutput.h"
#include "hierarchy/LevelReader.h"
#include "view/Saliency.h"

namespace py = pybind11;

namespace {

// Without the forcecast flag, pybind11 still copies an argument into C order when needed, but
// refuses an element type that would need a lossy cast, such as float to byte, instead of
// truncating its values.
typedef py::array_t<std::uint8_t, py::array::c_style> BYTES;
typedef py::array_t<std::int32_t, py::array::c_style> INTS;

/// The result of one build: its hierarchy file's bytes and the image it was
/// built from (after the smoothing), (height, width) or (height, width, 3).
/// The levels are encoded as they are made, on the level writer's thread,
/// so that no level is ever held by pixel.
py::tuple Build(BYTES image, std::int32_t k, int strategy, const std::string& steps, double sigma,
                std::int32_t minSize, double mergeFraction, std::int64_t smallFirst, int tieOrder) {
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
  if (smallFirst < 0 || smallFirst > 2147483647) throw py::value_error("small_first must be from 0 to 2147483647");
  if (tieOrder != tie_order_index && tieOrder != tie_order_scattered) throw py::value_error("unknown tie order");

  std::vector<py::ssize_t> imageShape = {height, width};
  if (bytesPerPixel == 3) imageShape.push_back(3);
  BYTES base(imageShape);
  std::memcpy(base.mutable_data(), image.data(), static_cast<std::size_t>(width * height * bytesPerPixel));
  unsigned char* pixels = base.mutable_data();
  bool built = false;
  std::ostringstream reports;
  std::vector<unsigned char> tree;
  {
    py::gil_scoped_release released;
    image::SmoothGaussian(image::TImagePointer<unsigned char>(static_cast<std::int32_t>(width),
                                                              static_cast<std::int32_t>(height),
                                                              static_cast<std::int32_t>(bytesPerPixel), pixels),
                          sigma);
    // The output outlives the level writer, which encodes into it.
    hierarchy::CHierarchyOutput output;
    output.Begin(static_cast<INDEX>(width), static_cast<INDEX>(height), static_cast<INDEX>(bytesPerPixel));
    CLevelChoice noLevelFiles;
    noLevelFiles.mImages = noLevelFiles.mSegmentIndexFiles = false;
    CLevelFiles files(std::string(), width, height, bytesPerPixel, noLevelFiles, quarrow::ThreadCount());
    files.WriteHierarchyTo(output);
    CBuildLines lines(nullptr, &reports);
    CBuildContext context;
    context.mK = k;
    context.mMinSize = minSize;
    context.mMergeFraction = mergeFraction;
    context.mSmallFirst = static_cast<double>(smallFirst);
    context.mTieOrder = static_cast<TIE_ORDER>(tieOrder);
    context.mStrategy = static_cast<DECIMATION_STRATEGY>(strategy);
    context.mStepCommands = steps.c_str();
    // The numbers the command line draws from rand(), whatever else in
    // this process draws from it, and whichever thread builds.
    ResetRepeatableRandom();
    context.mRandom = RepeatableRandom;
    context.mLines = &lines;
    context.mSink = files.Sink();
    {
      PYRAMID pyramid;
      long gridHeight = 0, gridWidth = 0;
      built = BuildSegmentationPyramid(width, height, bytesPerPixel, pixels, pyramid, gridHeight, gridWidth,
                                       context, keep_top_levels);
    }
    if (built) {
      output.Finish();
      tree = output.TakeBytes();
    }
  }
#ifdef __GLIBC__
  // The build's maps are freed; their pages go back to the system rather
  // than stay with the process as free heap for as long as it runs.
  malloc_trim(0);
#endif
  if (!built) {
    std::string reason = reports.str();
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    throw py::value_error("the pyramid could not be built: " + reason);
  }
  return py::make_tuple(py::bytes(reinterpret_cast<const char*>(tree.data()), tree.size()), base);
}

// ---------------------------------------------------------------- hierarchy files

/// The bytes of a Python bytes object, valid while the object lives.
struct CView {
  const unsigned char* mData;
  std::size_t mSize;
};

CView View(const py::bytes& data) {
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) throw py::error_already_set();
  return {reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(size)};
}

[[noreturn]] void RefuseTree(const std::string& reason) {
  throw py::value_error("not a valid hierarchy file: " + reason);
}

/// A reader at the start of the bytes.
void BeginReading(const CView& view, hierarchy::CLevelReader& reader) {
  std::string reason;
  if (!reader.Begin(view.mData, view.mSize, reason)) RefuseTree(reason);
}

void ReadNext(hierarchy::CLevelReader& reader) {
  std::string reason;
  if (!reader.Next(reason)) RefuseTree(reason);
}

/// The whole file checked; (width, height, channels, the face count of
/// every level above the base).
py::tuple TreeInfo(const py::bytes& data) {
  const CView view = View(data);
  hierarchy::CHierarchyDecoder decoder;
  std::string reason;
  std::vector<INDEX> faceCounts;
  std::vector<double> scales;
  bool valid = decoder.Begin(view.mData, view.mSize, reason);
  if (valid) {
    py::gil_scoped_release released;
    hierarchy::CLevel levels[2];
    std::vector<INDEX> up;
    for (INDEX l = 0; valid && l < decoder.LevelCount(); ++l) {
      valid = decoder.Next(up, l == 0 ? nullptr : &levels[(l + 1) % 2], levels[l % 2], reason);
      faceCounts.push_back(levels[l % 2].mFaceCount);
      scales.push_back(levels[l % 2].mScale);
    }
    valid = valid && decoder.End(reason);
  }
  if (!valid) RefuseTree(reason);
  py::object levelScales = py::none();
  if (decoder.Scales()) levelScales = py::cast(scales);
  return py::make_tuple(decoder.Width(), decoder.Height(), decoder.Channels(), faceCounts, levelScales);
}

/// Regions numbered 0, 1, ... in the order in which row-major order first
/// meets them, from the faces of the pixels; `labelOf` is scratch.
void DenseLabels(const std::vector<INDEX>& faces, INDEX faceCount, std::int32_t* labels,
                 std::vector<std::int32_t>& labelOf) {
  labelOf.assign(static_cast<std::size_t>(faceCount), -1);
  std::int32_t count = 0;
  for (std::size_t p = 0; p < faces.size(); ++p) {
    std::int32_t& label = labelOf[faces[p]];
    if (label < 0) label = count++;
    labels[p] = label;
  }
}

/// Every pixel in the colour of its face: 3 bytes, or the grey byte.
void Paint(const std::vector<INDEX>& faces, const std::vector<INDEX>& colours, INDEX channels, std::uint8_t* out) {
  for (std::size_t p = 0; p < faces.size(); ++p) {
    const INDEX c = colours[faces[p]];
    if (channels == 3) {
      out[3 * p] = static_cast<std::uint8_t>(c);
      out[3 * p + 1] = static_cast<std::uint8_t>(c >> 8);
      out[3 * p + 2] = static_cast<std::uint8_t>(c >> 16);
    } else {
      out[p] = static_cast<std::uint8_t>(c);
    }
  }
}

/// One level at a time from a hierarchy file's bytes: each level asked for
/// at or above the last is reached from there, a lower one from the start.
class CTreeCursor {
 public:
  explicit CTreeCursor(py::bytes data) : mData(std::move(data)) {
    BeginReading(View(mData), mReader);
  }

  /// The face of every pixel at the level, (height, width).
  INTS Faces(INDEX level) {
    Reach(level);
    INTS result({mReader.Height(), mReader.Width()});
    std::memcpy(result.mutable_data(), mReader.PixelFaces().data(), mReader.PixelFaces().size() * sizeof(INDEX));
    return result;
  }

  /// The level image, (height, width) or (height, width, 3).
  BYTES Image(INDEX level) {
    Reach(level);
    std::vector<py::ssize_t> shape = {mReader.Height(), mReader.Width()};
    if (mReader.Channels() == 3) shape.push_back(3);
    BYTES result(shape);
    Paint(mReader.PixelFaces(), mReader.Current().mColour, mReader.Channels(), result.mutable_data());
    return result;
  }

 private:
  void Reach(INDEX level) {
    if (level < 1 || level > mReader.LevelCount())
      throw py::value_error("level " + std::to_string(level) + " is not in 1 .. " +
                            std::to_string(mReader.LevelCount()));
    if (level < mReader.Level()) BeginReading(View(mData), mReader);
    py::gil_scoped_release released;
    while (mReader.Level() < level) ReadNext(mReader);
  }

  py::bytes mData;  // kept alive: the reader reads its buffer
  hierarchy::CLevelReader mReader;
};

/// Every level from the file at once, level 0 first: the face numbers, the
/// dense labels and the level images, each only when asked for (None
/// otherwise). Level 0's image is `base`, or zeros without it.
py::tuple TreeStacks(const py::bytes& data, py::object base, bool wantFaces, bool wantLabels, bool wantImages) {
  const CView view = View(data);
  hierarchy::CLevelReader reader;
  BeginReading(view, reader);
  const py::ssize_t levels = reader.LevelCount() + 1, height = reader.Height(), width = reader.Width();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const INDEX channels = reader.Channels();
  py::object faces = py::none(), labels = py::none(), images = py::none();
  std::int32_t* faceOut = nullptr;
  std::int32_t* labelOut = nullptr;
  std::uint8_t* imageOut = nullptr;
  if (wantFaces) {
    INTS array({levels, height, width});
    faceOut = array.mutable_data();
    faces = array;
  }
  if (wantLabels) {
    INTS array({levels, height, width});
    labelOut = array.mutable_data();
    labels = array;
  }
  if (wantImages) {
    std::vector<py::ssize_t> shape = {levels, height, width};
    if (channels == 3) shape.push_back(3);
    BYTES array(shape);
    imageOut = array.mutable_data();
    std::memset(imageOut, 0, pixels * static_cast<std::size_t>(channels));
    if (!base.is_none()) {
      BYTES given = py::cast<BYTES>(base);
      if (static_cast<std::size_t>(given.size()) != pixels * static_cast<std::size_t>(channels))
        throw py::value_error("the base image does not fit the hierarchy");
      std::memcpy(imageOut, given.data(), pixels * static_cast<std::size_t>(channels));
    }
    images = array;
  }
  {
    py::gil_scoped_release released;
    for (std::size_t p = 0; p < pixels; ++p) {
      if (faceOut) faceOut[p] = static_cast<std::int32_t>(p == 0 ? 0 : p + 1);
      if (labelOut) labelOut[p] = static_cast<std::int32_t>(p);
    }
    std::vector<std::int32_t> labelOf;
    for (py::ssize_t l = 1; l < levels; ++l) {
      ReadNext(reader);
      const std::size_t at = static_cast<std::size_t>(l) * pixels;
      if (faceOut) std::memcpy(faceOut + at, reader.PixelFaces().data(), pixels * sizeof(INDEX));
      if (labelOut) DenseLabels(reader.PixelFaces(), reader.Current().mFaceCount, labelOut + at, labelOf);
      if (imageOut)
        Paint(reader.PixelFaces(), reader.Current().mColour, channels, imageOut + at * static_cast<std::size_t>(channels));
    }
  }
  return py::make_tuple(faces, labels, images);
}

/// The merge tree over every region of every level, level 0 (the pixels)
/// first, each level's regions in the order of their first pixel:
/// (parent, level, size, level_start, altitude). A face's first pixel
/// comes before those of the faces it does not hold, so each level's order
/// is the order in which the parents of the level below, taken in its
/// order, first appear.
py::tuple TreeNodes(const py::bytes& data) {
  const CView view = View(data);
  hierarchy::CHierarchyDecoder decoder;
  std::string reason;
  if (!decoder.Begin(view.mData, view.mSize, reason)) RefuseTree(reason);
  const INDEX levels = decoder.LevelCount();
  const std::int64_t pixels = std::int64_t(decoder.Width()) * decoder.Height();
  // The node counts come from the level headers, checked as each level is decoded.
  std::vector<std::int64_t> starts = {0, pixels};
  {
    hierarchy::CHierarchyDecoder counter;
    counter.Begin(view.mData, view.mSize, reason);
    hierarchy::CLevel kept[2];
    std::vector<INDEX> up;
    for (INDEX l = 0; l < levels; ++l) {
      if (!counter.Next(up, l == 0 ? nullptr : &kept[(l + 1) % 2], kept[l % 2], reason)) RefuseTree(reason);
      starts.push_back(starts.back() + kept[l % 2].mFaceCount - 1);
    }
    if (!counter.End(reason)) RefuseTree(reason);
  }
  const py::ssize_t nodes = static_cast<py::ssize_t>(starts.back());
  INTS parent(nodes), levelOf(nodes), size(nodes);
  py::array_t<std::int64_t> levelStart(static_cast<py::ssize_t>(starts.size()));
  py::array_t<double> altitude(nodes);
  std::int32_t* parentOut = parent.mutable_data();
  std::int32_t* levelOut = levelOf.mutable_data();
  std::int32_t* sizeOut = size.mutable_data();
  double* altitudeOut = altitude.mutable_data();
  std::memcpy(levelStart.mutable_data(), starts.data(), starts.size() * sizeof(std::int64_t));
  {
    py::gil_scoped_release released;
    for (std::int64_t p = 0; p < pixels; ++p) {
      levelOut[p] = 0;
      sizeOut[p] = 1;
      altitudeOut[p] = 0.0;
      parentOut[p] = -1;
    }
    hierarchy::CLevel kept[2];
    std::vector<INDEX> up;
    std::vector<std::int32_t> order[2];  // each level's dense number of every face
    std::vector<INDEX> faceOfNode;       // the level below's faces in dense order
    for (INDEX l = 0; l < levels; ++l) {
      hierarchy::CLevel& level = kept[l % 2];
      decoder.Next(up, l == 0 ? nullptr : &kept[(l + 1) % 2], level, reason);
      std::vector<std::int32_t>& dense = order[l % 2];
      dense.assign(static_cast<std::size_t>(level.mFaceCount), -1);
      std::int32_t count = 0;
      const std::int64_t below = starts[static_cast<std::size_t>(l)], here = starts[static_cast<std::size_t>(l) + 1];
      // The level below's nodes in their order, each pointing at its parent's node.
      const std::size_t belowNodes = static_cast<std::size_t>(here - below);
      for (std::size_t n = 0; n < belowNodes; ++n) {
        const INDEX face = l == 0 ? up[n] : up[faceOfNode[n]];
        if (dense[face] < 0) dense[face] = count++;
        parentOut[below + static_cast<std::int64_t>(n)] = static_cast<std::int32_t>(here + dense[face]);
      }
      faceOfNode.assign(static_cast<std::size_t>(count), 0);
      for (INDEX f = 0; f < level.mFaceCount; ++f) {
        if (dense[f] < 0) continue;  // the background
        faceOfNode[dense[f]] = f;
        const std::int64_t node = here + dense[f];
        levelOut[node] = l + 1;
        sizeOut[node] = level.mSize[f];
        altitudeOut[node] = level.mAltitude[f];
        parentOut[node] = -1;
      }
    }
  }
  return py::make_tuple(parent, levelOf, size, levelStart, altitude);
}

/// The saliency map of every level, on the doubled grid or on the pixels.
py::array_t<float> TreeSaliency(const py::bytes& data, bool grid) {
  const CView view = View(data);
  hierarchy::CLevelReader reader;
  BeginReading(view, reader);
  view::CSaliencyCounter counter(reader.Width(), reader.Height());
  {
    py::gil_scoped_release released;
    segmentation::SEGMENTATION level;
    level.mWidth = reader.Width();
    level.mHeight = reader.Height();
    while (reader.Level() < reader.LevelCount()) {
      ReadNext(reader);
      level.mIndexes = reader.PixelFaces();
      counter.AddLevel(level);
    }
  }
  const std::vector<float> values = grid ? counter.Grid() : counter.Pixels();
  const py::ssize_t width = grid ? 2 * py::ssize_t(reader.Width()) - 1 : reader.Width();
  const py::ssize_t height = grid ? 2 * py::ssize_t(reader.Height()) - 1 : reader.Height();
  py::array_t<float> result({height, width});
  std::memcpy(result.mutable_data(), values.data(), values.size() * sizeof(float));
  return result;
}

// ---------------------------------------------------------------- best cuts

/// The hierarchy of a hierarchy file's bytes, checked whole.
hierarchy::CHierarchy TreeOf(const py::bytes& data) {
  const CView view = View(data);
  hierarchy::CHierarchy tree;
  std::string reason;
  bool decoded = false;
  {
    py::gil_scoped_release released;
    decoded = hierarchy::DecodeHierarchy(view.mData, view.mSize, tree, reason);
  }
  if (!decoded) RefuseTree(reason);
  if (tree.TopLevel() == 0) throw py::value_error("the hierarchy holds no level above the image");
  return tree;
}

/// The hierarchy whose levels 1, 2, ... are the label grids (levels, height,
/// width), each a union of regions of the one before.
hierarchy::CHierarchy TreeOfLabels(const INTS& levels) {
  if (levels.ndim() != 3 || levels.shape(0) < 1 || levels.shape(1) < 1 || levels.shape(2) < 1)
    throw py::value_error("the levels must have the shape (levels, height, width)");
  const std::int32_t height = static_cast<std::int32_t>(levels.shape(1)), width = static_cast<std::int32_t>(levels.shape(2));
  hierarchy::CHierarchyFromLabels builder;
  std::string reason;
  for (py::ssize_t l = 0; l < levels.shape(0); ++l)
    if (!builder.AddLevel(levels.data(l, 0, 0), width, height, reason))
      throw py::value_error("level " + std::to_string(l + 1) + ": " + reason);
  return builder.Take();
}

/// The best cut with k regions of the tree against the truths (each
/// (height, width) region indexes): (its labels, its score from 0 to 1).
/// MemoryError, before any work, when what it keeps would not fit.
py::tuple BestCutOf(const hierarchy::CHierarchy& tree, std::int32_t k, const std::vector<INTS>& truthArrays) {
  if (k < 1) throw py::value_error("k must be at least 1");
  if (truthArrays.empty()) throw py::value_error("at least one ground truth is needed");
  std::vector<evaluation::CLabelling> truths(truthArrays.size());
  for (std::size_t t = 0; t < truths.size(); ++t) {
    const INTS& truth = truthArrays[t];
    if (truth.ndim() != 2 || truth.shape(0) != tree.mHeight || truth.shape(1) != tree.mWidth)
      throw py::value_error("ground truth " + std::to_string(t) + " is not of the pyramid's " +
                            std::to_string(tree.mWidth) + " x " + std::to_string(tree.mHeight) + " pixels");
    evaluation::MakeLabelling(truth.data(), tree.mWidth, tree.mHeight, truths[t]);
  }
  const quarrow::CMemoryRoom room = quarrow::MemoryRoom();
  const std::uint64_t need = evaluation::BestCutMemory(tree, k), available = std::min(room.mAddressSpace, room.mPhysical);
  if (need > available) {
    char needText[32], roomText[32];
    PyErr_SetString(PyExc_MemoryError,
                    ("the best cut with " + std::to_string(k) + " regions needs about " +
                     quarrow::MemoryAmountText(need, quarrow::round_up, needText) + ", more than the " +
                     quarrow::MemoryAmountText(available, quarrow::round_down, roomText) + " this process may use")
                        .c_str());
    throw py::error_already_set();
  }
  std::vector<INDEX> labels;
  std::int64_t score = 0;
  bool found = false;
  {
    py::gil_scoped_release released;
    found = evaluation::FindBestCut(tree, truths, k, labels, score);
  }
  if (!found) {
    INDEX leaves = 0, roots = 0;
    for (INDEX size : tree.mLevels.front().mSize) leaves += size > 0 ? 1 : 0;
    for (INDEX size : tree.mLevels.back().mSize) roots += size > 0 ? 1 : 0;
    throw py::value_error("no cut has " + std::to_string(k) + " regions: the cuts of this tree have " +
                          std::to_string(roots) + " to " + std::to_string(leaves));
  }
  INTS result({py::ssize_t(tree.mHeight), py::ssize_t(tree.mWidth)});
  std::memcpy(result.mutable_data(), labels.data(), labels.size() * sizeof(INDEX));
  const double share = double(score) / (double(evaluation::CutUnitsPerPixel(std::int64_t(labels.size()))) *
                                        double(labels.size()));
  return py::make_tuple(result, share);
}

/// An image file read as the command line reads it: (height, width) or
/// (height, width, 3) bytes.
BYTES ReadImage(const std::string& path) {
  std::int32_t width = 0, height = 0, channels = 0;
  // The size is asked for first, so an image too large for a pyramid is refused before it is
  // decoded. If even the size cannot be read, the load below supplies the reason.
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
  // A fresh C-ordered array is one contiguous block, so a single copy fills it. The first factor
  // is widened to size_t, which carries the whole product in that type.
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
  // The byte count comes from the vector, so the copy relies on it holding exactly mHeight *
  // mWidth indexes: 321 rows of 481 make 154401 indexes, or 617604 bytes.
  std::memcpy(result.mutable_data(), grid.mIndexes.data(), grid.mIndexes.size() * sizeof(std::int32_t));
  return result;
}

// ---------------------------------------------------------------- evaluation

/// The levels of a hierarchy file's bytes scored against ground truths
/// (2-D int32 arrays of the hierarchy's size) as quarrow-eval scores a
/// hierarchy file: (its CSV table, its report for people), from one
/// scoring.
/// `distance` is the standard protocol's reach as a fraction of the
/// diagonal, or the simple one's tolerance in pixels. `name` stands for
/// the file: levels are named "NAME:LEVEL", and the report has a line
/// saying how many levels it holds (none without a name).
py::tuple Evaluate(const py::bytes& data, const py::list& truthArrays, bool standard, double distance,
                   const std::string& name) {
  if (!(distance >= 0.0) || !std::isfinite(distance)) throw py::value_error("the distance must be a number >= 0");
  const hierarchy::CHierarchy tree = TreeOf(data);
  if (truthArrays.empty()) throw py::value_error("at least one ground truth is needed");
  std::vector<INTS> arrays;
  for (const py::handle& item : truthArrays) {
    INTS array = py::cast<INTS>(item);
    if (array.ndim() != 2 || array.shape(0) != tree.mHeight || array.shape(1) != tree.mWidth)
      throw py::value_error("every ground truth must be a (" + std::to_string(tree.mHeight) + ", " +
                            std::to_string(tree.mWidth) + ") array, as the hierarchy's image");
    arrays.push_back(array);
  }

  evaluation::CProtocol protocol;
  protocol.mKind = standard ? evaluation::protocol_standard : evaluation::protocol_simple;
  (standard ? protocol.mMaxDistance : protocol.mTolerance) = distance;
  std::vector<evaluation::CGroundTruth> truths(arrays.size());
  {
    py::gil_scoped_release released;
    for (std::size_t t = 0; t < arrays.size(); ++t) {
      evaluation::CLabelling labelling;
      evaluation::MakeLabelling(arrays[t].data(), tree.mWidth, tree.mHeight, labelling);
      evaluation::PrepareGroundTruth(std::move(labelling), protocol, truths[t]);
    }
  }
  if (standard) {
    // The matching holds the pairs within reach: at most every truth pixel
    // with every pixel in reach, which must fit the memory the process may use.
    const double reach = evaluation::MatchingReach(distance, tree.mWidth, tree.mHeight);
    const quarrow::CMemoryRoom room = quarrow::MemoryRoom();
    std::int64_t mostTruthPixels = 0;
    for (const evaluation::CGroundTruth& truth : truths)
      mostTruthPixels = std::max<std::int64_t>(mostTruthPixels, truth.mThinBoundary.Count());
    const double most = double(mostTruthPixels) *
                        double(evaluation::OffsetsWithinReach(reach, tree.mWidth, tree.mHeight)) *
                        double(evaluation::kMatchingBytesPerPair);
    if (most > double(std::min(room.mAddressSpace, room.mPhysical)))
      throw py::value_error("matching the boundaries within " + std::to_string(reach) +
                            " pixels may need more memory than this process may use; a smaller max_dist needs less");
  }
  std::ostringstream table, report;
  {
    py::gil_scoped_release released;
    const std::vector<evaluation::CLevelScores> scores = evaluation::EvaluateHierarchy(tree, truths, protocol);
    std::vector<evaluation::CLevelResult> results;
    for (std::size_t l = 0; l < scores.size(); ++l) {
      results.push_back({static_cast<std::int32_t>(l) + 1, name.empty() ? std::string() : name + ":" + std::to_string(l + 1),
                         scores[l]});
      // The levels' scales, as quarrow-eval gives those of a hierarchy file.
      results.back().mHasScale = tree.mScales;
      results.back().mScale = tree.mLevels[l].mScale;
    }
    evaluation::CReportHeading heading;
    if (!name.empty()) heading.mNotes.push_back("hierarchy file " + name + ": " + std::to_string(tree.TopLevel()) + " levels");
    heading.mTruthCount = truths.size();
    heading.mWidth = tree.mWidth;
    heading.mHeight = tree.mHeight;
    heading.mProtocol = protocol;
    evaluation::PrintEvaluation(table, heading, results, true);
    evaluation::PrintEvaluation(report, heading, results, false);
  }
  return py::make_tuple(table.str(), report.str());
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() = "The native part of quarrow; use the functions of the package itself.";
  module.attr("MIS") = int(MIS);
  module.attr("MIES") = int(MIES);
  module.attr("D3P") = int(D3P);
  module.attr("TIE_ORDER_INDEX") = int(tie_order_index);
  module.attr("TIE_ORDER_SCATTERED") = int(tie_order_scattered);
  module.def("build", &Build, py::arg("image"), py::arg("k"), py::arg("strategy"), py::arg("steps"),
             py::arg("sigma"), py::arg("min_size"), py::arg("merge_fraction"), py::arg("small_first"),
             py::arg("tie_order"),
             "Builds a pyramid: (its hierarchy file's bytes, the image it was built from).");
  module.def("tree_info", &TreeInfo, py::arg("data"),
             "Checks a hierarchy file's bytes: (width, height, channels, face count of every level, scale of every "
             "level or None).");
  module.def("tree_stacks", &TreeStacks, py::arg("data"), py::arg("base"), py::arg("faces"), py::arg("labels"),
             py::arg("images"), "Every level's face numbers, dense labels and level images, level 0 first.");
  module.def("tree_nodes", &TreeNodes, py::arg("data"),
             "The merge tree: (parent, level, size, level_start, altitude).");
  module.def("tree_saliency", &TreeSaliency, py::arg("data"), py::arg("grid"),
             "The saliency map on the doubled grid or on the pixels.");
  py::class_<CTreeCursor>(module, "TreeCursor", "One level after another from a hierarchy file's bytes.")
      .def(py::init<py::bytes>(), py::arg("data"))
      .def("faces", &CTreeCursor::Faces, py::arg("level"), "The face of every pixel at a level (from 1).")
      .def("image", &CTreeCursor::Image, py::arg("level"), "The level image of a level (from 1).");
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
  module.def("usable_processors", &quarrow::UsableProcessorCount,
             "The processors this process may run on (affinity mask, control group quota).");
  module.def("thread_count", &quarrow::ThreadCount, "The threads the next build may use.");
  module.def(
      "read_whole_number",
      [](const std::string& text, std::int64_t least, std::int64_t most) -> py::object {
        std::int64_t value = 0;
        if (!quarrow::ReadWholeNumber(text, least, most, value)) return py::none();
        return py::int_(value);
      },
      py::arg("text"), py::arg("least"), py::arg("most"),
      "A whole number of decimal digits from least to most, as the programs read one; None if it is not.");
  module.def(
      "read_decimal_number",
      [](const std::string& text, double least, double most) -> py::object {
        double value = 0.0;
        if (!quarrow::ReadDecimalNumber(text, least, most, value)) return py::none();
        return py::float_(value);
      },
      py::arg("text"), py::arg("least"), py::arg("most"),
      "A decimal number from least to most, as the programs read one; None if it is not.");
  module.def(
      "tree_best_cut",
      [](const py::bytes& data, std::int32_t k, const std::vector<INTS>& truths) {
        return BestCutOf(TreeOf(data), k, truths);
      },
      py::arg("data"), py::arg("k"), py::arg("truths"),
      "The best cut with k regions of a hierarchy file's tree against the truths: (labels, score).");
  module.def(
      "labels_best_cut",
      [](const INTS& levels, std::int32_t k, const std::vector<INTS>& truths) {
        return BestCutOf(TreeOfLabels(levels), k, truths);
      },
      py::arg("levels"), py::arg("k"), py::arg("truths"),
      "The same for the tree of label grids (levels, height, width), level 1 first.");
  module.def("evaluate", &Evaluate, py::arg("data"), py::arg("truths"), py::arg("standard"), py::arg("distance"),
             py::arg("name"),
             "A hierarchy file's levels scored against ground truths: (quarrow-eval's CSV table, its report).");
  module.def("read_image", &ReadImage, py::arg("path"), "An image file as the command line reads it.");
  module.def("read_segmentation", &ReadSegmentation, py::arg("path"),
             "A .bsi or .seg file as (height, width) region indexes.");
}
