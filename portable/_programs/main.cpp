// The program's entry: banner, command line, then one segmentation run.

#include "_programs/CommandLine.h"
#include "_programs/OutputPattern.h"
#include "_programs/RunDriver.h"

#include <iostream>

int main(int argc, char** argv) {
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
