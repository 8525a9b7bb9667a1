// The program's entry: banner, command line, then one segmentation run.

#include "_programs/CommandLine.h"
#include "MST/MST_OutputPattern.h"
#include "_programs/RunDriver.h"

#include <iostream>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Every level allocates and frees arrays of the size of its map. Kept in
  // the heap for the next level instead of handed back to the system, they
  // are not faulted in page by page again.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  printProgInfo();
  const CCommandLine commandLine = ParseCommandLine(argc, argv);
  if (commandLine.mShowUsage) {
    PrintUsage(std::cout);
    return exit_usage;
  }
  const CRunParameters& parameters = commandLine.mParameters;
  PATTERN_CHECK check = CheckOutputPattern(parameters.mOutputPattern.c_str());
  if (check == pattern_ok) check = CheckOutputPatternImageFormat(parameters.mOutputPattern.c_str());
  if (check != pattern_ok) {
    std::cout << PatternRefusalMessage(check, parameters.mOutputPattern.c_str()) << std::endl;
    return exit_usage;
  }
  return RunSegmentation(parameters).ExitStatus();
}
