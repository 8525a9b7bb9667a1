#ifndef QUARROW_PROGRAMS_RUNDRIVER_H
#define QUARROW_PROGRAMS_RUNDRIVER_H

/// One segmentation run: load the image, build the pyramid, write one image
/// per level above the base. Everything is reported on standard output.

#include "MST/MST_BuildPyrForImage.h"
#include "_programs/CommandLine.h"

/// What became of a run; decides the exit status.
struct CRunOutcome {
  bool mPyramidBuilt = false;             // image loaded and supported, pyramid built
  bool mSegmentIndexFilesWritten = true;  // every .bsi file and list entry written
  bool mLevelImagesWritten = false;       // every level image written

  EXIT_STATUS ExitStatus() const {
    return mPyramidBuilt && mSegmentIndexFilesWritten && mLevelImagesWritten ? exit_success
                                                                              : exit_run_failed;
  }
};

/// Loads `inputFile`, prints the run parameters, builds the pyramid and
/// prints the total processor time. Returns false, after one line saying
/// why, when the image cannot be loaded, is neither grey nor colour, or the
/// pyramid could not be built from it; true otherwise.
bool DoRGB_MSTSegmentation(const char* inputFile, const char* outputPattern, PYRAMID& pyramid,
                           long K, long& gridHeight, long& gridWidth, const char* stepCommands,
                           DECIMATION_STRATEGY strategy);

/// Paints every level from 1 to the top and writes it under the output
/// pattern formatted with the level number. A level image that cannot be
/// written is reported in one line and skipped. Returns whether every level
/// image was written (true when there is none to write).
bool SavePyramidLevels(const char* outputPattern, const PYRAMID& pyramid, long gridHeight,
                       long gridWidth);

/// The whole run for checked parameters (the output pattern must have passed
/// CheckOutputPattern): a fresh pyramid, DoRGB_MSTSegmentation, then
/// SavePyramidLevels.
CRunOutcome RunSegmentation(const CRunParameters& parameters);

#endif
