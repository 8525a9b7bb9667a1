#ifndef QUARROW_PROGRAMS_COMMANDLINE_H
#define QUARROW_PROGRAMS_COMMANDLINE_H

/// The program's command line: banner, usage and help texts, and argument
/// grammar.
///
/// Grammar: [--option...] input_file output_pattern [K] [-m] [-d] [-s word...].
/// The arguments before the input file that begin with "--" are Quarrow's own
/// options (LeadingOptions.h); "--" alone ends them, so that an input file
/// may begin with "--". From the input file on, the grammar is the program's
/// original one: this fixed order, each optional part at most once. An option is recognised when
/// the argument contains its text anywhere ("-md" counts as "-m", "x-sy" as
/// "-s"). K is read like strtol reads a base-10 number and is taken only when
/// it is above 0 (saturated at 2147483647); otherwise that argument is looked
/// at as an option. All words after "-s" are joined without separator into the
/// step commands. Anything else shows the usage text.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_LevelFiles.h"
#include "common/PixelCount.h"

/// The kernel-size reduction chosen on the command line. The values are those
/// of DECIMATION_STRATEGY (MIS, MIES, D3P), into which the run driver turns it.
enum REDUCTION_CHOICE { reduction_mis = 0, reduction_mies = 1, reduction_d3p = 2 };

/// Exit statuses of the program.
enum EXIT_STATUS {
  exit_success = 0,     // pyramid built and every file written
  exit_run_failed = 1,  // image not loaded or unsupported, or a file not written
  exit_usage = 2        // usage text shown, or output pattern refused
};

/// The parameters of one run.
struct CRunParameters {
  std::string mInputFile;
  std::string mOutputPattern;
  std::int32_t mK = 300;
  REDUCTION_CHOICE mStrategy = reduction_mis;
  std::string mStepCommands = "bc";

  // Quarrow's own options (before the input file); the defaults leave the
  // run as the argument grammar above describes it.
  /// No banner, parameter or progress lines; report lines go to standard error.
  bool mQuiet = false;
  /// A progress bar on standard error (which must be a terminal); the
  /// program's entry sets it, never the command line alone.
  bool mProgressBar = false;
  /// Which level images and segment-index files are written.
  CLevelChoice mLevelFiles;
  /// Worker threads: 0 for the default (QUARROW_THREADS, else the hardware's).
  std::int32_t mThreads = 0;
  /// Gaussian smoothing of the input before the base level; 0 for none.
  double mSigma = 0.0;
  /// Regions smaller than this are never kept apart by the contrast
  /// condition; 0 or 1 pixel for none. A share of the image becomes pixels
  /// when the image is loaded.
  quarrow::CPixelCount mMinSize;
  /// The lightest part of a contraction step's marked edges that stays
  /// marked; 1 for all of them.
  double mMergeFraction = 1.0;
  /// The merge fraction's allowance for small regions; 0 ranks by weight.
  quarrow::CPixelCount mSmallFirst;
  /// How equal colour distances are ordered at the base level.
  TIE_ORDER mTieOrder = tie_order_index;
};

/// What the command line asks for.
enum COMMAND_LINE_REQUEST {
  request_run,      // a run with the parameters
  request_usage,    // the usage text: arguments missing or malformed
  request_help,     // --help
  request_version,  // --version
  request_refused   // a leading option refused; mRefusal says why
};

struct CCommandLine {
  COMMAND_LINE_REQUEST mRequest = request_usage;
  /// For a run; for the usage text, the leading options read before it
  /// (mQuiet tells where the text goes).
  CRunParameters mParameters;
  /// For request_refused: the one line that says why, without line end.
  std::string mRefusal;
};

/// Parses argv[1] .. argv[argc - 1] (argv[0] is the program). Pure: prints
/// nothing and reads no file.
CCommandLine ParseCommandLine(int argc, const char* const argv[]);

/// Prints the start-up banner.
void printProgInfo(std::ostream& out);
/// Prints the start-up banner on standard output.
void printProgInfo();

/// Prints the usage text (the banner is not part of it).
void PrintUsage(std::ostream& out);

/// Prints the help text: a synopsis, the usage text, the leading options and
/// the exit statuses.
void PrintHelp(std::ostream& out);

#endif
