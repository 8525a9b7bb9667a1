#include "_programs/RunDriver.h"

#include <unistd.h>

#include "MST/MST_OutputPattern.h"
#include "MST/MST_RepeatableRandom.h"
#include "MST/MST_segm_file_io.h"
#include "_programs/RunMemory.h"
#include "common/Index.h"
#include "common/MemoryRoom.h"
#include "common/Parallel.h"
#include "common/QuotedName.h"
#include "common/Stopwatch.h"
#include "hierarchy/HierarchyOutput.h"
#include "_programs/ProgressBar.h"
#include "image/GaussianSmoothing.h"
#include "image/image.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <string>

static_assert(int(reduction_mis) == int(MIS) && int(reduction_mies) == int(MIES) &&
                  int(reduction_d3p) == int(D3P),
              "the command line's reduction choice must name the same strategies");

namespace {

/// Standard output through the progress bar's lines while it lives, when
/// both go to the same terminal.
class CStdoutThroughBar {
 public:
  explicit CStdoutThroughBar(CProgressBar* bar) {
    if (bar && ::isatty(STDOUT_FILENO)) mSaved = std::cout.rdbuf(bar->Lines(std::cout.rdbuf()));
  }
  ~CStdoutThroughBar() {
    if (mSaved) std::cout.rdbuf(mSaved);
  }
  CStdoutThroughBar(const CStdoutThroughBar&) = delete;
  CStdoutThroughBar& operator=(const CStdoutThroughBar&) = delete;

 private:
  std::streambuf* mSaved = nullptr;
};

/// The sink that tells the bar of every level built before `files` takes
/// it, and of the build's end.
CLevelSink SinkThroughBar(CLevelFiles& files, CProgressBar* bar) {
  CLevelSink sink = files.Sink();
  if (!bar) return sink;
  files.OnLevelWritten([bar](std::int32_t, std::uint64_t bytes) { bar->LevelWritten(bytes); });
  CLevelSink told;
  told.mOnStep = sink.mOnStep;
  told.mOnLevel = [sink, bar](const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket) {
    // The background face is not a region.
    bar->LevelBuilt(static_cast<std::int32_t>(pyramid.LevelCount() - 1), pyramid.GetTopMap().FaceCount() - 1);
    sink.mOnLevel(pyramid, lines, ticket);
  };
  told.mOnBuilt = [sink, bar](const PYRAMID& pyramid, CBuildLines& lines) {
    bar->BuildEnded();
    sink.mOnBuilt(pyramid, lines);
  };
  return told;
}

/// Tells, in one line on standard error, of the items of --levels that
/// choose no level of a run whose top level is `top` (a level number or a
/// range beyond it): they write nothing, which the user may not expect. A
/// range that reaches past the top but starts within is what it says.
void WarnOfLevelsBeyondTop(const CLevelChoice& choice, long top) {
  std::string beyond;
  for (const auto& range : choice.mRanges) {
    if (range.first <= top) continue;
    beyond += beyond.empty() ? "" : ", ";
    beyond += std::to_string(range.first);
    if (range.second != range.first) beyond += "-" + std::to_string(range.second);
  }
  if (!beyond.empty())
    std::cerr << "quarrow: --levels: the run built levels 1 to " << top << " only; nothing is written for "
              << beyond << std::endl;
}

}  // namespace

bool DoRGB_MSTSegmentation(const CRunParameters& parameters, CRunOutcome& outcome) {
  std::ostream* progress = parameters.mQuiet ? nullptr : &std::cout;
  std::ostream& reports = parameters.mQuiet ? std::cerr : std::cout;
  const char* inputFile = parameters.mInputFile.c_str();

  // An image whose pyramid would not fit 32-bit indexes is refused from its
  // header, before the rest of the file is read; one whose build would not
  // fit the memory the process may use, once the file is found to hold its
  // pixels, before they are decoded. A run whose threads alone would not
  // fit an address-space limit runs on fewer.
  if (parameters.mThreads > 0) quarrow::SetThreadCount(parameters.mThreads);
  const quarrow::CMemoryRoom room = quarrow::MemoryRoom();
  CMemoryPlan plan;
  bool planned = false;
  std::string refusal;
  const auto fitsIndexes = [&](std::int32_t width, std::int32_t height, std::int32_t) {
    if (BaseLevelFitsIndexes(width, height)) return true;
    refusal = std::string("Could not load input image ") + inputFile + ": " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels are more than the pyramid's 32-bit indexes can hold!";
    return false;
  };
  const auto fitsMemory = [&](std::int32_t width, std::int32_t height, std::int32_t) {
    planned = true;
    plan = PlanRunMemory(inputFile, width, height, quarrow::ThreadCount(), room);
    refusal = plan.mRefusal;
    return refusal.empty();
  };
  image::TImage<unsigned char> inputImage;
  std::string reason;
  const bool loaded = image::LoadImage(inputFile, inputImage, reason, fitsIndexes, fitsMemory);
  if (!loaded && refusal.empty()) {
    reports << "Could not load input image " << inputFile << "!" << std::endl;
    std::cerr << "quarrow: cannot read " << quarrow::QuotedName(inputFile) << ": " << reason << std::endl;
    return false;
  }
  // Every reader asks before it decodes; should one not have, the plan is
  // made from the pixels.
  if (loaded && !planned) fitsMemory(inputImage.Width(), inputImage.Height(), inputImage.PixelDimension());
  if (!refusal.empty()) {
    reports << refusal << std::endl;
    return false;
  }
  if (plan.mThreads < quarrow::ThreadCount()) {
    std::cerr << "quarrow: running on " << plan.mThreads << (plan.mThreads == 1 ? " thread" : " threads")
              << " instead of " << quarrow::ThreadCount()
              << ": more would not fit " << room.mAddressSpaceLimit << std::endl;
    quarrow::SetThreadCount(plan.mThreads);
  }
  if (progress) {
    *progress << "Input image: " << inputFile << ", " << inputImage.Width() << " x " << inputImage.Height()
              << std::endl;
    *progress << "Output pattern: " << parameters.mOutputPattern << std::endl;
    *progress << "K: " << parameters.mK << std::endl;
    *progress << "Step Commands: " << parameters.mStepCommands << std::endl;
  }
  if (inputImage.PixelDimension() != 1 && inputImage.PixelDimension() != 3) {
    reports << "Error loading image, creating pyramid or unspported colorspace" << std::endl;
    return false;
  }

  // The base level is built from the smoothed pixels; sigma 0 leaves them.
  image::SmoothGaussian(inputImage, parameters.mSigma);

  const int threads = quarrow::ThreadCount();
  // With worker threads, processor time summed over them would overstate
  // the time a step takes: the figures are wall-clock seconds then.
  const CStopwatch clock(threads > 1);
  // Declared before the files, so that it outlives their writer.
  std::unique_ptr<CProgressBar> bar;
  if (parameters.mProgressBar)
    bar.reset(new CProgressBar(stderr, std::int64_t(inputImage.Width()) * inputImage.Height()));
  const CStdoutThroughBar stdoutThroughBar(bar.get());
  // The lines outlive the level writer too, which completes them, and so
  // does the hierarchy file that it writes.
  CBuildLines lines(progress, &reports);
  std::unique_ptr<hierarchy::CHierarchyOutput> tree;
  if (parameters.mLevelFiles.mHierarchyFile) {
    tree.reset(new hierarchy::CHierarchyOutput(FormatHierarchyFileName(parameters.mOutputPattern.c_str())));
    tree->Begin(inputImage.Width(), inputImage.Height(), inputImage.PixelDimension());
  }
  CLevelFiles files(parameters.mOutputPattern, inputImage.Width(), inputImage.Height(),
                    inputImage.PixelDimension(), parameters.mLevelFiles, threads);
  if (tree) files.WriteHierarchyTo(*tree);
  bool built = false;
  bool outOfMemory = false;
  long levelsBuilt = 0;
  const double start = clock.Now();
  try {
    PYRAMID pyramid;
    long gridHeight = 0, gridWidth = 0;
    CBuildContext context;
    context.mK = parameters.mK;
    // A share of the image is at most its pixels, which fit 32 bits.
    context.mMinSize = static_cast<std::int32_t>(quarrow::PixelsOf(
        parameters.mMinSize, std::int64_t(inputImage.Width()) * inputImage.Height()));
    context.mMergeFraction = parameters.mMergeFraction;
    context.mSmallFirst = static_cast<double>(quarrow::PixelsOf(
        parameters.mSmallFirst, std::int64_t(inputImage.Width()) * inputImage.Height()));
    context.mTieOrder = parameters.mTieOrder;
    context.mStrategy = static_cast<DECIMATION_STRATEGY>(parameters.mStrategy);
    context.mStepCommands = parameters.mStepCommands.c_str();
    // The numbers rand() gives unseeded, from a generator of the run's own:
    // no lock and no library call for each of the MIS's draws.
    ResetRepeatableRandom();
    context.mRandom = RepeatableRandom;
    context.mLines = &lines;
    context.mSink = SinkThroughBar(files, bar.get());
    context.mWallClockTimes = threads > 1;
    // The run reads no level below the one the top was made from.
    built = BuildSegmentationPyramid(inputImage.Width(), inputImage.Height(), inputImage.PixelDimension(),
                                     inputImage.Data(), pyramid, gridHeight, gridWidth, context,
                                     keep_top_levels);
    if (built) levelsBuilt = pyramid.LevelCount() - 1;
  } catch (const std::bad_alloc&) {
    // The pyramid is gone; the levels made before are written whole.
    outOfMemory = true;
    files.Abandon();
  }
  // The hierarchy file is whole once the build is: a build that stopped leaves none.
  bool treeWritten = true;
  if (tree) {
    if (built && !outOfMemory) {
      treeWritten = tree->Finish();
    } else {
      tree->Abandon();
    }
  }
  const double end = clock.Now();
  if (progress && !outOfMemory) *progress << " Total time:  " << end - start << "s " << std::endl;
  for (const std::string& line : files.ImageReports()) reports << line << std::endl;
  if (!treeWritten) reports << "Could not write hierarchy file " << tree->Path() << "!" << std::endl;
  outcome.mSegmentIndexFilesWritten = files.SegmentIndexFilesWritten();
  outcome.mLevelImagesWritten = files.ImagesWritten();
  outcome.mHierarchyFileWritten = treeWritten;
  outcome.mLevelsBuilt = levelsBuilt;
  if (outOfMemory) ReportOutOfMemory(reports, inputFile);
  if (built && levelsBuilt > 0) WarnOfLevelsBeyondTop(parameters.mLevelFiles, levelsBuilt);
  return built;
}

CRunOutcome RunSegmentation(const CRunParameters& parameters) {
  CRunOutcome outcome;
  try {
    outcome.mPyramidBuilt = DoRGB_MSTSegmentation(parameters, outcome);
  } catch (const std::bad_alloc&) {  // before the build: smoothing, the level writer's buffers
    ReportOutOfMemory(parameters.mQuiet ? std::cerr : std::cout, parameters.mInputFile.c_str());
    outcome.mPyramidBuilt = false;
  }
  return outcome;
}
