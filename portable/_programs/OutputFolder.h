#ifndef QUARROW_PROGRAMS_OUTPUTFOLDER_H
#define QUARROW_PROGRAMS_OUTPUTFOLDER_H

/// The folder that a run writes its files into, checked before the image is
/// read: a run whose folder is missing or not writable would build the whole
/// pyramid only to fail at every file.

#include <string>

/// For a pattern that passed CheckOutputPattern: the folder of every name it
/// gives (the text before the last '/', "." without one, "/" for a name
/// right under the root). False when the folder part holds the level number,
/// so that each level goes into a folder of its own.
bool FixedOutputFolder(const std::string& pattern, std::string& folder);

/// The one line (without line end) that says why the run cannot write into
/// the pattern's folder: it does not exist, is not a folder, or is not
/// writable for this process. Empty when it can, and when the folder
/// depends on the level number (each file then reports its own failure).
std::string OutputFolderRefusal(const std::string& pattern);

#endif
