/*
 * Turns the argument vector into a CCommandLine and prints the banner, usage and help texts.
 * ParseCommandLine first consumes the leading options, then hands the rest to ParseRunArguments,
 * which writes into the same parameters. The request starts as request_usage and becomes
 * request_run only when that second grammar accepts the arguments, so a failure there shows the
 * usage text with the leading options still in effect.
 */
#include "_programs/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

#include "_programs/LeadingOptions.h"
#include "_programs/ProgramVersion.h"

namespace {

/// K as strtol reads it (leading blanks and a sign allowed, stops at the
/// first character that cannot continue the number, 0 without a number),
/// saturated to the 32-bit range.
std::int32_t ParseK(const char* text) {
  // Where long has 64 bits, "3000000000" is read in full and the tests below bring it down to
  // 2147483647. Where long has 32 bits, strtol has already saturated and the tests change nothing.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

bool Contains(const char* argument, const char* option) {
  return std::strstr(argument, option) != nullptr;
}

}  // namespace

namespace {

/// The argument grammar from the input file on: args[0] is the input file,
/// args[1] the output pattern. Returns false for the usage text.
bool ParseRunArguments(int count, const char* const args[], CRunParameters& p) {
  if (count < 2) return false;
  p.mInputFile = args[0];
  p.mOutputPattern = args[1];
  int next = 2;

  if (next < count) {
    // An argument that gives no positive number is not consumed: "-m" reads as 0, so next stays
    // and the same argument is tried as an option. "250x" reads as 250 and is consumed.
    const std::int32_t k = ParseK(args[next]);
    if (k > 0) {
      p.mK = k;
      ++next;
    }
  }
  if (next < count && Contains(args[next], "-m")) {
    p.mStrategy = reduction_mies;
    ++next;
  }
  // After "-m -d" both arguments are consumed and this assignment replaces the first, so the
  // choice is D3P. The order matters: with "-d -m" the -m is still left over at the next test,
  // which refuses it.
  if (next < count && Contains(args[next], "-d")) {
    p.mStrategy = reduction_d3p;
    ++next;
  }
  if (next < count) {
    if (!Contains(args[next], "-s")) return false;
    // The default "bc" is dropped before the words are joined, so "-s r0.2 bc" gives "r0.2bc" and
    // not "bcr0.2bc".
    p.mStepCommands.clear();
    for (int i = next + 1; i < count; ++i) p.mStepCommands += args[i];
  }
  return true;
}

}  // namespace

CCommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CCommandLine result;
  int next = 1;
  // Lives across the whole loop, so that an option given twice is noticed.
  std::set<std::string> seen;
  for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
    // The bare "--" is stepped over here, because break skips the loop's own increment and next
    // must point at the input file.
    if (argv[next][2] == '\0') {
      ++next;
      break;
    }
    // Help, version and a refusal return at once, so the arguments after them are not looked at:
    // "--help --nonsense" still gives the help text.
    switch (ReadLeadingOption(argv[next], result.mParameters, seen, result.mRefusal)) {
      case option_sets_parameter:
        break;
      case option_asks_help:
        result.mRequest = request_help;
        return result;
      case option_asks_version:
        result.mRequest = request_version;
        return result;
      case option_refused:
        result.mRequest = request_refused;
        return result;
    }
  }
  // The count and the array are shifted together, so args[0] is the input file. The bounds test
  // comes first because next may already equal argc when just options were given.
  if (next < argc && ParseRunArguments(argc - next, argv + next, result.mParameters))
    result.mRequest = request_run;
  return result;
}

void printProgInfo(std::ostream& out) {
  out << "\n"
         "Quarrow, ver "
      << kQuarrowVersion
      << "\n"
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
  // The text goes through a stream and not through printf, so "%d" and "%02d" print as they stand
  // and must not be doubled.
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

void PrintHelp(std::ostream& out) {
  out << "Usage: quarrow [--option...] input_file output_pattern [K] [-m] [-d] [-s word...]\n";
  PrintUsage(out);
  PrintLeadingOptions(out);
  out << "\n"
         "When standard error is a terminal, a progress bar is drawn there (not with\n"
         "--quiet); standard output and the files are the same either way.\n"
         "\n"
         "Exit status: 0 when the pyramid was built and every file written; 1 when the\n"
         "run failed (the image was not loaded or is unsupported, the output folder is\n"
         "missing or not writable, a file could not be written); 2 for the usage text,\n"
         "a refused output pattern or a refused option.\n";
}
