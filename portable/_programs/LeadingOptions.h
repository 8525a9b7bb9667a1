#ifndef QUARROW_PROGRAMS_LEADINGOPTIONS_H
#define QUARROW_PROGRAMS_LEADINGOPTIONS_H

/// Quarrow's own options: the arguments before the input file that begin
/// with "--", each "--name" or "--name=value" ("--" alone ends them). They
/// add to a run what the argument grammar after them cannot say; with none
/// given, a run is exactly what that grammar describes.
///
/// Values are read whole, numbers as common/NumberText.h reads them (whole
/// numbers decimal digits only, sigma and the merge fraction decimal
/// numbers), and anything left over refuses the option. Each option may be
/// given once.

#include <iosfwd>
#include <set>
#include <string>

#include "_programs/CommandLine.h"

/// What one leading option asks for besides the run's parameters.
enum LEADING_OPTION_EFFECT {
  option_sets_parameter,  // a run parameter was set
  option_asks_help,       // --help
  option_asks_version,    // --version
  option_refused          // the option or its value is refused
};

/// Reads one leading option (an argument that begins with "--" but is not
/// "--" itself) into `parameters`. `seen` holds the names of the options
/// read before, and gets this one's. When refused, `refusal` is the one line
/// that says why (without line end).
LEADING_OPTION_EFFECT ReadLeadingOption(const std::string& argument, CRunParameters& parameters,
                                        std::set<std::string>& seen, std::string& refusal);

/// Reads a level list ("1,5,10-20,top") into `choice`'s levels; false, with
/// the reason, when it is not one.
bool ReadLevelList(const std::string& text, CLevelChoice& choice, std::string& reason);

/// Reads a list of output kinds ("images,bsi,tree") into `choice`'s kinds;
/// false, with the reason, when it is not one.
bool ReadOutputKinds(const std::string& text, CLevelChoice& choice, std::string& reason);

/// The lines of the help text that describe the leading options.
void PrintLeadingOptions(std::ostream& out);

#endif
