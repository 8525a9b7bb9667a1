#include "_programs/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

/// K as strtol reads it (leading blanks and a sign allowed, stops at the
/// first character that cannot continue the number, 0 without a number),
/// saturated to the 32-bit range.
std::int32_t ParseK(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

bool Contains(const char* argument, const char* option) {
  return std::strstr(argument, option) != nullptr;
}

}  // namespace

CCommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CCommandLine result;
  if (argc < 3) return result;

  CRunParameters& p = result.mParameters;
  p.mInputFile = argv[1];
  p.mOutputPattern = argv[2];
  int next = 3;

  if (next < argc) {
    const std::int32_t k = ParseK(argv[next]);
    if (k > 0) {
      p.mK = k;
      ++next;
    }
  }
  if (next < argc && Contains(argv[next], "-m")) {
    p.mStrategy = reduction_mies;
    ++next;
  }
  if (next < argc && Contains(argv[next], "-d")) {
    p.mStrategy = reduction_d3p;
    ++next;
  }
  if (next < argc) {
    if (!Contains(argv[next], "-s")) return result;  // usage
    p.mStepCommands.clear();
    for (int i = next + 1; i < argc; ++i) p.mStepCommands += argv[i];
  }
  result.mShowUsage = false;
  return result;
}

void printProgInfo(std::ostream& out) {
  out << "\n"
         "Quarrow, ver 1.0\n"
         "Written by the Quarrow developers\n"
         "The Quarrow project: open-source region segmentation of images\n"
         "(Proof of concept implementation, not optimized with respect to speed!)\n"
         "\n"
         "Reference Publication:\n"
         "  The Quarrow developers,\n"
         "  \"Region segmentation by minimum spanning tree contraction in irregular pyramids of combinatorial maps\",\n"
         "  README.md of the Quarrow project.\n"
         "\n";
}

void printProgInfo() { printProgInfo(std::cout); }

void PrintUsage(std::ostream& out) {
  out << "\n"
         "Parameters: \n"
         "  input_file output_files_sprintf_pattern_with_one_%d [segmentation_K == 300] [-m|d] [-s [r prob][b][r prob][c][r prob]]\n"
         "\n"
         "-m selects MIES instead of MIS(default) for kernel size reduction\n"
         "-d selects D3P instead of MIS(default) for kernel size reduction\n"
         "-s selects the commands to be executed during each contraction step\n"
         "   r - do a random filtering (following number gives rejection probability)\n"
         "   b - boruvka step\n"
         "   c - contrast (internal/external) condition\n"
         "   ! not all steps must appear! (see ex, random step between b and c is missing)\n"
         "   ! default is \"bc\"\n"
         "\n"
         "Supported file formats: PGM, PPM, PNG, JPEG\n"
         "\n"
         "Example:\n"
         "  cup.ppm cup_level_%02d.ppm 250 -s r0.2bcr0.5\n"
         "(reads \"cup.ppm\" and creates files called \"cup_level_01.ppm\",\n"
         "\"cup_level_02.ppm\", etc. using K=250 for the segmentation method)\n"
         "   -s r0.2bcr0.2 means from all edges that could be contracted, reandomly reject 20%\n"
         "   (accept 80%) then do \"Boruvka\" then contrast filtering then again random with 50% rejection probability\n"
         "\n";
}
