#ifndef QUARROW_COMMON_MIX32_H
#define QUARROW_COMMON_MIX32_H

#include <cstdint>

namespace quarrow {

/// A fixed bijection of the 32-bit numbers whose outputs for nearby inputs
/// are unrelated (two rounds of xor-shift and multiply, modulo 2^32):
/// h ^= h >> 16, h *= 0x7feb352d, h ^= h >> 15, h *= 0x846ca68b, h ^= h >> 16.
inline std::uint32_t Mix32(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

}  // namespace quarrow

#endif
