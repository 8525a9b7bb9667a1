#ifndef QUARROW_COMMON_SETBITS_H
#define QUARROW_COMMON_SETBITS_H

/// The entries of a std::vector<bool> read by words: one entry, and the set
/// entries of a range visited in increasing order.
/// Marks and kernel selections are bit vectors over all edges or darts of a
/// map, and most passes look at the set ones only: read a word at a time,
/// a pass skips 64 clear entries in one step and finds the next set one by
/// its bit position, where indexing the vector entry by entry costs a
/// division and a shift for every entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrow {

/// Whether bits[i] is set, for 0 <= i < bits.size(): one load, a shift and
/// a mask, where the vector's own operator[] first divides a signed offset.
inline bool IsSet(const std::vector<bool>& bits, std::int64_t i) {
#if defined(__GLIBCXX__)
  constexpr std::int64_t width = static_cast<std::int64_t>(sizeof(unsigned long)) * 8;
  const std::uint64_t at = static_cast<std::uint64_t>(i);
  return (bits.begin()._M_p[at / width] >> (at % width)) & 1UL;
#else
  return bits[static_cast<std::size_t>(i)];
#endif
}

/// Calls visit(i) for every i in [begin, end) with bits[i] set, in
/// increasing order. visit may clear or set entries of `bits`, but only
/// entries it has been called for: the others are read before it runs.
template <class VISIT>
void ForEachSetBit(const std::vector<bool>& bits, std::int64_t begin, std::int64_t end, const VISIT& visit) {
  if (begin >= end) return;
#if defined(__GLIBCXX__)
  // libstdc++ keeps the entries in words of unsigned long, entry i at bit
  // i % width of word i / width.
  constexpr std::int64_t width = static_cast<std::int64_t>(sizeof(unsigned long)) * 8;
  const unsigned long* const words = bits.begin()._M_p;
  std::int64_t word = begin / width;
  const std::int64_t lastWord = (end - 1) / width;
  unsigned long current = words[word] & (~0UL << (begin % width));
  for (;;) {
    if (word == lastWord) {
      const std::int64_t tail = end - lastWord * width;  // 1 .. width
      if (tail < width) current &= (1UL << tail) - 1;
    }
    while (current != 0) {
      const std::int64_t i = word * width + __builtin_ctzl(current);
      current &= current - 1;
      visit(i);
    }
    if (word == lastWord) return;
    current = words[++word];
  }
#else
  auto it = bits.begin() + begin;
  for (std::int64_t i = begin; i < end; ++i, ++it) {
    if (*it) visit(i);
  }
#endif
}

}  // namespace quarrow

#endif
