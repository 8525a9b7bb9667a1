#ifndef QUARROW_PROGRAMS_COMPANIONINPUT_H
#define QUARROW_PROGRAMS_COMPANIONINPUT_H

/// Segment-index files as the companion programs read them: every failure
/// is refused (companion::Refuse) with one line that names the file.

#include "hierarchy/Hierarchy.h"
#include "segmentation/CImageSegmentationIndexFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

/// The stored size of a segment-index file; reads only the header, so that
/// every file can be checked before any work.
void ReadSegmentSize(const std::string& path, std::int32_t& width, std::int32_t& height);

/// The whole segment-index file.
segmentation::SEGMENTATION LoadSegments(const std::string& path);

/// The hierarchy whose levels 1, 2, ... are the segment-index files in
/// order, read one at a time. False, with the reason in one phrase naming
/// the two files, when a level does not nest in the next (or has another
/// size); a file that cannot be read is refused.
bool LoadNestedLevels(const std::vector<std::string>& paths, hierarchy::CHierarchy& tree, std::string& reason);

}  // namespace companion

#endif
