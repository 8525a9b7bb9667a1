#include "MST/MST_ContractionLoop.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "MST/MST_BaseGrid.h"
#include "MST/MST_BaseLevel.h"
#include "MST/MST_EdgeSelection.h"
#include "MST/MST_LevelFiles.h"
#include "MST/MST_MergeRank.h"
#include "common/Assert.h"

namespace {

/// The marks of one contraction step on `map`: the candidates, the step
/// commands in the order [r][b][r][c][r], the merge fraction; then the "*"
/// line, and when a mark is left the step's scale to the sink. Returns
/// whether a mark is left.
template <class LEVEL>
bool SelectStepMarks(const LEVEL& map, const CBuildContext& context, std::vector<bool>& marks) {
  MarkCandidateEdges(map, marks);

  // The edges that regions smaller than the minimum size chose in the
  // Boruvka step; the contrast condition leaves them marked.
  std::vector<bool> smallRegionChoices;

  const char* cursor = context.mStepCommands ? context.mStepCommands : "bc";
  char command = 0;
  double parameter = 0.0;
  GetNextStepCharAndParameter(cursor, command, parameter);
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, context.mRandom);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'b') {
    BoruvkaFilterEdges(map, marks, context.mMinSize, smallRegionChoices);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, context.mRandom);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'c') {
    ContrastFilterEdges(map, marks, context.mK, smallRegionChoices);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, context.mRandom);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  // The merge fraction, after every step command; a small region's own
  // choice stays marked here too.
  const double cut = FractionFilterEdges(map, marks, context.mMergeFraction, smallRegionChoices, context.mSmallFirst);
  context.mLines->Progress("*");

  for (bool mark : marks) {
    if (!mark) continue;
    if (context.mSink.mOnStep) context.mSink.mOnStep(StepScale(map, marks, cut, context.mSmallFirst));
    return true;
  }
  return false;
}

/// The first contraction step of a build whose base level is read from the
/// pixels: its marks and its first pass on the grid, which makes level 1;
/// the grid is freed before the step's other passes.
bool DoFirstContractionFromGrid(PYRAMID& pyramid, long width, long height, long pixelDimension,
                                const unsigned char* pixels, const CBuildContext& context) {
  std::vector<bool> marks;
  long count = 0;
  {
    const CBaseGrid grid(width, height, pixelDimension, pixels, context.mTieOrder);
    if (!SelectStepMarks(grid, context, marks)) return false;
    count = DoFirstPassFromGrid(pyramid, grid, marks, context);
  }
  ContinueStepwiseContraction(pyramid, marks, context, count);
  return true;
}

}  // namespace

bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, const CBuildContext& context,
                              LEVEL_MEMORY memory) {
  Q_ASSERT(context.mLines != nullptr);
  Q_ASSERT(pixelDimension);
  pyramid.Reset(true, false, true, false, false, memory);
  // A pyramid that keeps no level below the top whole never shows its base
  // level as a map: level 1 is made from the pixels.
  if (memory != keep_whole_levels && CBaseGrid::Accepts(width, height, pixelDimension)) {
    colorMode = pixelDimension == 3 ? 1 : 2;
    gridHeight = height + 1;
    gridWidth = width + 1;
    if (DoFirstContractionFromGrid(pyramid, width, height, pixelDimension, pixels, context)) {
      while (DoContraction(pyramid, context)) {
      }
    }
    if (context.mSink.mOnBuilt) context.mSink.mOnBuilt(pyramid, *context.mLines);
    return true;
  }
  if (!InitPyramidFromImage(pyramid, width, height, pixelDimension, pixels, gridHeight, gridWidth,
                            context.mTieOrder)) {
    context.mLines->Report("Error loading image, creating pyramid or unspported colorspace");
    return false;
  }
  while (DoContraction(pyramid, context)) {
  }
  if (context.mSink.mOnBuilt) context.mSink.mOnBuilt(pyramid, *context.mLines);
  return true;
}

bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels, int K,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, DECIMATION_STRATEGY strategy,
                              const char* outputPattern, const char* stepCommands, RANDOM_SOURCE random) {
  if (stepCommands == nullptr) stepCommands = "bc";
  k = K;
  CRunOfItsOwn run(outputPattern, width, height, strategy, stepCommands, random);
  return BuildSegmentationPyramid(width, height, pixelDimension, pixels, pyramid, gridHeight, gridWidth,
                                  run.mContext);
}

bool DoContraction(PYRAMID& pyramid, const CBuildContext& context) {
  std::vector<bool> marks;
  if (!SelectStepMarks(pyramid.GetTopMap(), context, marks)) return false;
  DoStepwiseContraction(pyramid, marks, context);
  return true;
}

bool DoContraction(PYRAMID& pyramid, const char* outputPattern, int gridHeight, int gridWidth,
                   const char* stepCommands, DECIMATION_STRATEGY strategy, RANDOM_SOURCE random) {
  CRunOfItsOwn run(outputPattern, gridWidth - 1, gridHeight - 1, strategy, stepCommands, random);
  return DoContraction(pyramid, run.mContext);
}

// With "r0.25bc" the first call gives r and 0.25 and leaves the cursor on b; the next gives b and
// 0.0, because strtod finds no number at c and leaves end where it started.
bool GetNextStepCharAndParameter(const char*& cursor, char& command, double& parameter) {
  if (cursor == nullptr || *cursor == '\0') {
    command = 0;
    return false;
  }
  // tolower is defined only for unsigned char values and EOF, hence the inner cast.
  command = static_cast<char>(std::tolower(static_cast<unsigned char>(*cursor)));
  ++cursor;
  char* end = nullptr;
  const double value = std::strtod(cursor, &end);
  if (end == cursor) {
    parameter = 0.0;
  } else {
    parameter = value;
    cursor = end;
  }
  return true;
}

void RandomFilterEdges(std::vector<bool>& edgeMarkedForRemoval, double rejectionProbability, RANDOM_SOURCE random) {
  // Probabilities outside [0, 1] would put the threshold outside 32 bits.
  double p = rejectionProbability;
  if (!(p >= 0.0)) p = 0.0;  // also NaN
  if (p > 1.0) p = 1.0;
  // The cast drops the fraction: p = 0.25 gives 536870911.
  const std::int32_t threshold = static_cast<std::int32_t>(p * 2147483647.0);
  const std::size_t n = edgeMarkedForRemoval.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Unset marks draw no number, so which edges earlier filters cleared decides which random
    // numbers the later edges get.
    if (!edgeMarkedForRemoval[i]) continue;
    if (random() < threshold) edgeMarkedForRemoval[i] = false;
  }
}
