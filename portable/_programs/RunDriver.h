#ifndef QUARROW_PROGRAMS_RUNDRIVER_H
#define QUARROW_PROGRAMS_RUNDRIVER_H

/// One segmentation run: load the image, build the pyramid, write the files
/// of its levels. Progress lines go to standard output; report lines (what
/// could not be read or written) too, or to standard error in a quiet run.

#include "MST/MST_BuildPyrForImage.h"
#include "_programs/CommandLine.h"

/// What became of a run; decides the exit status.
struct CRunOutcome {
  bool mPyramidBuilt = false;             // image loaded and supported, pyramid built
  bool mSegmentIndexFilesWritten = true;  // every .bsi file and list entry written
  bool mLevelImagesWritten = false;       // every level image written
  bool mHierarchyFileWritten = true;      // the hierarchy file written, when it was chosen
  long mLevelsBuilt = 0;                  // levels the build made above the base

  EXIT_STATUS ExitStatus() const {
    return mPyramidBuilt && mSegmentIndexFilesWritten && mLevelImagesWritten && mHierarchyFileWritten
               ? exit_success
               : exit_run_failed;
  }
};

/// Loads the input image, prints the run parameters, builds the pyramid
/// while the level files are written, prints the total time, and then the
/// lines of the level images that could not be written. Returns false,
/// after one line saying why, when the image cannot be loaded, is neither
/// grey nor colour, or the pyramid could not be built from it.
bool DoRGB_MSTSegmentation(const CRunParameters& parameters, CRunOutcome& outcome);

/// The whole run for checked parameters (the output pattern must have passed
/// CheckOutputPattern).
CRunOutcome RunSegmentation(const CRunParameters& parameters);

#endif
