// The program's entry: command line, banner, then one segmentation run.

#include "_programs/CommandLine.h"
#include "MST/MST_OutputPattern.h"
#include "MST/MST_StepCommandWarnings.h"
#include "_programs/OutputFolder.h"
#include "_programs/ProgramVersion.h"
#include "_programs/RunDriver.h"

#include <unistd.h>

#include <iostream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

/// A warning or a refused option: one line on standard error.
void Warn(const std::string& line) { std::cerr << "quarrow: " << line << std::endl; }

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Every level allocates and frees arrays of the size of its map. Kept in
  // the heap for the next level instead of handed back to the system, they
  // are not faulted in page by page again.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  CCommandLine commandLine = ParseCommandLine(argc, argv);
  switch (commandLine.mRequest) {
    case request_help:
      PrintHelp(std::cout);
      return exit_success;
    case request_version:
      PrintVersion(std::cout, "quarrow");
      return exit_success;
    case request_refused:
      Warn(commandLine.mRefusal);
      return exit_usage;
    case request_usage:
    case request_run:
      break;
  }
  // Long runs show a bar on a terminal, never in a file or a pipe.
  commandLine.mParameters.mProgressBar = !commandLine.mParameters.mQuiet && ::isatty(STDERR_FILENO);
  const CRunParameters& parameters = commandLine.mParameters;
  // A quiet run prints nothing on standard output; what it has to say about
  // a failure goes to standard error.
  std::ostream& reports = parameters.mQuiet ? std::cerr : std::cout;
  if (!parameters.mQuiet) printProgInfo();
  if (commandLine.mRequest == request_usage) {
    PrintUsage(reports);
    return exit_usage;
  }
  PATTERN_CHECK check = CheckOutputPattern(parameters.mOutputPattern.c_str());
  if (check == pattern_ok) check = CheckOutputPatternImageFormat(parameters.mOutputPattern.c_str());
  if (check != pattern_ok) {
    reports << PatternRefusalMessage(check, parameters.mOutputPattern.c_str()) << std::endl;
    return exit_usage;
  }
  const std::string folderRefusal = OutputFolderRefusal(parameters.mOutputPattern);
  if (!folderRefusal.empty()) {
    reports << folderRefusal << std::endl;
    return exit_run_failed;
  }
  for (const std::string& warning : StepCommandWarnings(parameters.mStepCommands.c_str())) Warn(warning);
  const quarrow::CPixelCount& smallFirst = parameters.mSmallFirst;
  if (!(parameters.mMergeFraction < 1.0) && (smallFirst.mShare ? smallFirst.mDigits > 0 : smallFirst.mPixels > 0))
    Warn("--small-first changes nothing without a --merge-fraction below 1: it orders the fraction's edges");

  const CRunOutcome outcome = RunSegmentation(parameters);
  if (outcome.mPyramidBuilt && outcome.mLevelsBuilt == 0)
    Warn("no level was built: every candidate edge was rejected");
  return outcome.ExitStatus();
}
