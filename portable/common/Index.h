#ifndef QUARROW_COMMON_INDEX_H
#define QUARROW_COMMON_INDEX_H

#include <cstdint>

/// Element and segment indexes are signed 32-bit integers throughout: darts,
/// edges, vertices and faces of a map, pixel counts and packed colours. -1
/// means "none"; index change records give further negative values meanings
/// of their own.
typedef std::int32_t INDEX;

#endif
