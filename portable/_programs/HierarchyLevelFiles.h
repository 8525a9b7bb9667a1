#ifndef QUARROW_PROGRAMS_HIERARCHYLEVELFILES_H
#define QUARROW_PROGRAMS_HIERARCHYLEVELFILES_H

/// The level files of a hierarchy file, written as the run that wrote the
/// hierarchy file writes them: for the chosen levels and kinds, each
/// level's segment-index file with its list line and its level image,
/// under an output pattern. They are written by the run's own level writer
/// (CLevelFiles) from the levels the file gives back, so their bytes are
/// the run's for the same pattern.

#include <iosfwd>
#include <string>

#include "MST/MST_LevelFiles.h"

namespace companion {

/// For a checked output pattern (CheckOutputPattern and its image format):
/// reads the whole hierarchy file and checks it, refusing it
/// (companion::Refuse) before anything is written when it does not check
/// out or holds no level, then writes the chosen files. The lines of the
/// files that could not be written go to `reports`; returns whether every
/// chosen file was written.
bool WriteHierarchyLevelFiles(const std::string& hierarchyPath, const std::string& pattern,
                              const CLevelChoice& choice, std::ostream& reports);

}  // namespace companion

#endif
