#include "MST/MST_ContractionLoop.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_EdgeSelection.h"
#include "MST/MST_LevelFiles.h"
#include "MST/MST_MergeRank.h"
#include "common/Assert.h"

bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, const CBuildContext& context,
                              LEVEL_MEMORY memory) {
  Q_ASSERT(context.mLines != nullptr);
  Q_ASSERT(pixelDimension);
  pyramid.Reset(true, false, true, false, false, memory);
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
  const MAP& map = pyramid.GetTopMap();
  std::vector<bool> marks;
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

  bool anyMark = false;
  for (bool mark : marks) {
    if (mark) {
      anyMark = true;
      break;
    }
  }
  if (!anyMark) return false;
  if (context.mSink.mOnStep) context.mSink.mOnStep(StepScale(map, marks, cut, context.mSmallFirst));
  DoStepwiseContraction(pyramid, marks, context);
  return true;
}

bool DoContraction(PYRAMID& pyramid, const char* outputPattern, int gridHeight, int gridWidth,
                   const char* stepCommands, DECIMATION_STRATEGY strategy, RANDOM_SOURCE random) {
  CRunOfItsOwn run(outputPattern, gridWidth - 1, gridHeight - 1, strategy, stepCommands, random);
  return DoContraction(pyramid, run.mContext);
}

bool GetNextStepCharAndParameter(const char*& cursor, char& command, double& parameter) {
  if (cursor == nullptr || *cursor == '\0') {
    command = 0;
    return false;
  }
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
  const std::int32_t threshold = static_cast<std::int32_t>(p * 2147483647.0);
  const std::size_t n = edgeMarkedForRemoval.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!edgeMarkedForRemoval[i]) continue;
    if (random() < threshold) edgeMarkedForRemoval[i] = false;
  }
}
