#ifndef QUARROW_HIERARCHY_PIXELFACES_H
#define QUARROW_HIERARCHY_PIXELFACES_H

/// The face of every pixel at one level of a hierarchy, row by row: what
/// that level's segment-index file holds. Going up one level costs one look-up
/// per pixel, so walking the levels in order costs one pass a level.

#include <vector>

#include "common/Index.h"
#include "hierarchy/Hierarchy.h"

namespace hierarchy {

/// The faces of level `level` (1 .. TopLevel()).
void PixelFaces(const CHierarchy& hierarchy, INDEX level, std::vector<INDEX>& faces);

/// `faces`, the faces of level `level` (1 .. TopLevel() - 1), become those
/// of the level above.
void RaisePixelFaces(const CHierarchy& hierarchy, INDEX level, std::vector<INDEX>& faces);

}  // namespace hierarchy

#endif
