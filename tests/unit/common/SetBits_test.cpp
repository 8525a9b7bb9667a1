#include "common/SetBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

/// The set entries of bits in [begin, end), entry by entry.
std::vector<std::int64_t> SetEntries(const std::vector<bool>& bits, std::int64_t begin, std::int64_t end) {
  std::vector<std::int64_t> found;
  for (std::int64_t i = begin; i < end; ++i) {
    if (bits[static_cast<std::size_t>(i)]) found.push_back(i);
  }
  return found;
}

std::vector<std::int64_t> Visited(const std::vector<bool>& bits, std::int64_t begin, std::int64_t end) {
  std::vector<std::int64_t> found;
  quarrow::ForEachSetBit(bits, begin, end, [&](std::int64_t i) { found.push_back(i); });
  return found;
}

}  // namespace

// Single entries, and ranges that start, end and stay within words, on
// patterns with runs of set and clear entries across the word boundaries.
TEST(SetBitsTest, EntriesAndTheSetEntriesOfRangesAreReadAsStored) {
  std::vector<bool> sparse(300, false), dense(300, true), mixed(300, false);
  for (std::size_t i : {0, 1, 63, 64, 65, 127, 128, 191, 200, 255, 256, 299}) sparse[i] = true;
  for (std::size_t i : {0, 5, 63, 64, 128, 299}) dense[i] = false;
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = (i * 7 + i / 64) % 3 == 0;
  const struct {
    std::int64_t begin, end;
  } ranges[] = {{0, 300}, {0, 0},   {5, 5},    {0, 1},    {63, 64},  {63, 65},  {64, 128},
                {1, 63},  {65, 299}, {62, 130}, {128, 256}, {200, 201}, {299, 300}, {129, 190}};
  for (const std::vector<bool>* bits : {&sparse, &dense, &mixed}) {
    for (std::size_t i = 0; i < bits->size(); ++i) {
      EXPECT_EQ(quarrow::IsSet(*bits, static_cast<std::int64_t>(i)), (*bits)[i]) << "entry " << i;
    }
    for (const auto& r : ranges) {
      EXPECT_EQ(Visited(*bits, r.begin, r.end), SetEntries(*bits, r.begin, r.end))
          << "range " << r.begin << " .. " << r.end << " of pattern " << (bits - &sparse);
    }
  }
}

// A pass that clears the marks it looks at (a filter) sees every mark it
// was given, and leaves the others as they were.
TEST(SetBitsTest, TheVisitMayClearTheEntryItIsCalledFor) {
  std::vector<bool> bits(200, false);
  for (std::size_t i = 0; i < bits.size(); i += 3) bits[i] = true;
  const std::vector<bool> before = bits;
  std::vector<std::int64_t> seen;
  quarrow::ForEachSetBit(bits, 10, 150, [&](std::int64_t i) {
    seen.push_back(i);
    bits[static_cast<std::size_t>(i)] = false;
  });
  EXPECT_EQ(seen, SetEntries(before, 10, 150));
  EXPECT_EQ(SetEntries(bits, 0, 200), [&] {
    std::vector<std::int64_t> rest = SetEntries(before, 0, 10);
    for (std::int64_t i : SetEntries(before, 150, 200)) rest.push_back(i);
    return rest;
  }());
}
