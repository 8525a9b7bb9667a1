#ifndef QUARROW_MST_MST_STEPCOMMANDWARNINGS_H
#define QUARROW_MST_MST_STEPCOMMANDWARNINGS_H

/// Warnings about step commands that cannot be what the user meant. The
/// string is read exactly as each contraction step reads it (the places
/// [r][b][r][c][r] in this order, each command at most once at its place,
/// reading stopping at the first command that fits no open place), and
/// what that reading does silently is told:
/// - a rejection probability above 1, which rejects every candidate edge,
///   or below 0 or not a number, which rejects none;
/// - a number after b or c, which is read and ignored;
/// - a letter that is not a step command, or a command that fits no open
///   place, with which reading stops: it and the rest are ignored.

#include <string>
#include <vector>

/// The warnings for a step command string (null counts as "bc"), in the
/// order of the text, each one line without line end; none for a string
/// that is carried out as written.
std::vector<std::string> StepCommandWarnings(const char* stepCommands);

#endif
