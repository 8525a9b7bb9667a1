#include "MST/MST_ContractionLoop.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_EdgeSelection.h"
#include "common/Assert.h"

bool BuildSegmentationPyramid(long width, long height, long pixelDimension, const unsigned char* pixels, int K,
                              PYRAMID& pyramid, long& gridHeight, long& gridWidth, DECIMATION_STRATEGY strategy,
                              const char* outputPattern, const char* stepCommands, RANDOM_SOURCE random) {
  if (stepCommands == nullptr) stepCommands = "bc";
  k = K;
  Q_ASSERT(pixelDimension);
  pyramid.Reset(true, false, true, false, false);
  if (!InitPyramidFromImage(pyramid, width, height, pixelDimension, pixels, gridHeight, gridWidth)) {
    std::cout << "Error loading image, creating pyramid or unspported colorspace" << std::endl;
    return false;
  }
  while (DoContraction(pyramid, outputPattern, static_cast<int>(gridHeight), static_cast<int>(gridWidth),
                       stepCommands, strategy, random)) {
  }
  return true;
}

bool DoContraction(PYRAMID& pyramid, const char* outputPattern, int gridHeight, int gridWidth,
                   const char* stepCommands, DECIMATION_STRATEGY strategy, RANDOM_SOURCE random) {
  const MAP& map = pyramid.GetTopMap();
  std::vector<bool> marks;
  MarkCandidateEdges(map, marks);

  const char* cursor = stepCommands;
  char command = 0;
  double parameter = 0.0;
  GetNextStepCharAndParameter(cursor, command, parameter);
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, random);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'b') {
    BoruvkaFilterEdges(map, marks);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, random);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'c') {
    ContrastFilterEdges(map, marks);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  if (command == 'r') {
    RandomFilterEdges(marks, parameter, random);
    GetNextStepCharAndParameter(cursor, command, parameter);
  }
  std::cout << "*" << std::endl;

  bool anyMark = false;
  for (bool mark : marks) {
    if (mark) {
      anyMark = true;
      break;
    }
  }
  if (!anyMark) return false;
  DoStepwiseContraction(pyramid, marks, strategy, outputPattern, gridHeight, gridWidth, random);
  return true;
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
