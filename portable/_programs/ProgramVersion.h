#ifndef QUARROW_PROGRAMS_PROGRAMVERSION_H
#define QUARROW_PROGRAMS_PROGRAMVERSION_H

/// The version that the programs' --version prints: the program's own, then
/// one line per library the build uses, with the version it was built with
/// (for the shared libraries, the one loaded at run time).

#include <iosfwd>

/// Quarrow's version, as the banner also shows it.
extern const char* const kQuarrowVersion;

/// Prints "PROGRAM 1.0" and the libraries' lines.
void PrintVersion(std::ostream& out, const char* program);

#endif
