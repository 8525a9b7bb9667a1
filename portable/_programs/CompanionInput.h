#ifndef QUARROW_PROGRAMS_COMPANIONINPUT_H
#define QUARROW_PROGRAMS_COMPANIONINPUT_H

/// Segment-index files as the companion programs read them: every failure
/// is refused (companion::Refuse) with one line that names the file.

#include "segmentation/CImageSegmentationIndexFile.h"

#include <cstdint>
#include <string>

namespace companion {

/// The stored size of a segment-index file; reads only the header, so that
/// every file can be checked before any work.
void ReadSegmentSize(const std::string& path, std::int32_t& width, std::int32_t& height);

/// The whole segment-index file.
segmentation::SEGMENTATION LoadSegments(const std::string& path);

}  // namespace companion

#endif
