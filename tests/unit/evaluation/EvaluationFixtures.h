#ifndef QUARROW_TESTS_UNIT_EVALUATION_EVALUATIONFIXTURES_H
#define QUARROW_TESTS_UNIT_EVALUATION_EVALUATIONFIXTURES_H

// Small labellings drawn as rows of characters (one character = one pixel,
// equal characters = one region), pixel marks drawn the same way, and random
// labellings from fixed seeds.

#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Labelling.h"

#include <random>
#include <string>
#include <vector>

namespace evaluation_test {

/// The labelling drawn by `rows`, all of one length.
inline evaluation::CLabelling Drawn(const std::vector<std::string>& rows) {
  std::vector<INDEX> indexes;
  for (const std::string& row : rows)
    for (char c : row) indexes.push_back(static_cast<unsigned char>(c));
  evaluation::CLabelling labelling;
  evaluation::MakeLabelling(indexes.data(), static_cast<std::int32_t>(rows[0].size()),
                            static_cast<std::int32_t>(rows.size()), labelling);
  return labelling;
}

/// Marks drawn as rows of '#' (marked) and '.'.
inline evaluation::PIXEL_MARKS Marks(const std::vector<std::string>& rows) {
  evaluation::PIXEL_MARKS marks;
  for (const std::string& row : rows)
    for (char c : row) marks.push_back(c == '#' ? 1 : 0);
  return marks;
}

/// A width by height labelling with up to `regions` labels. Pixels copy
/// their left or upper neighbour with some chance, so regions come in
/// patches of varying size rather than as pure noise.
inline evaluation::CLabelling Random(std::mt19937& random, std::int32_t width, std::int32_t height,
                                     int regions) {
  std::vector<INDEX> indexes(static_cast<std::size_t>(width) * height);
  std::uniform_int_distribution<int> label(0, regions - 1), choice(0, 3);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * width + x;
      const int c = choice(random);
      if (c == 0 && x > 0) indexes[p] = indexes[p - 1];
      else if (c == 1 && y > 0) indexes[p] = indexes[p - width];
      else indexes[p] = label(random);
    }
  evaluation::CLabelling labelling;
  evaluation::MakeLabelling(indexes.data(), width, height, labelling);
  return labelling;
}

/// The label grids of a random hierarchy on a width by height grid: level
/// 1 is a Random labelling of up to `regions` labels, and each further
/// level joins a few neighbouring regions of the one before (a random pixel
/// and its right or lower neighbour, when their regions differ), so that
/// consecutive levels differ in a few places, as a run's do. Regions keep
/// the label of one of the regions they join: the labels have gaps.
inline std::vector<std::vector<INDEX>> NestedLevels(std::mt19937& random, std::int32_t width, std::int32_t height,
                                                   int regions, int levels) {
  const evaluation::CLabelling first = Random(random, width, height, regions);
  std::vector<std::vector<INDEX>> grids(1, first.mLabels);
  std::vector<INDEX> root(static_cast<std::size_t>(first.mRegionCount));
  for (std::size_t r = 0; r < root.size(); ++r) root[r] = static_cast<INDEX>(r);
  auto find = [&](INDEX r) {
    while (root[static_cast<std::size_t>(r)] != r) r = root[static_cast<std::size_t>(r)];
    return r;
  };
  std::uniform_int_distribution<std::int32_t> pixel(0, width * height - 1), joins(1, 4), side(0, 1);
  for (int level = 1; level < levels; ++level) {
    for (int j = joins(random), tries = 0; j > 0 && tries < 1000; ++tries) {
      const std::int32_t p = pixel(random);
      const bool right = side(random) == 0;
      if (right ? (p + 1) % width == 0 : p + width >= width * height) continue;
      const INDEX a = find(grids.back()[static_cast<std::size_t>(p)]);
      const INDEX b = find(grids.back()[static_cast<std::size_t>(right ? p + 1 : p + width)]);
      if (a == b) continue;
      const bool keepA = side(random) == 0;
      root[static_cast<std::size_t>(keepA ? b : a)] = keepA ? a : b;
      --j;
    }
    std::vector<INDEX> grid(first.mLabels.size());
    for (std::size_t p = 0; p < grid.size(); ++p) grid[p] = find(first.mLabels[p]);
    grids.push_back(grid);
  }
  return grids;
}

}  // namespace evaluation_test

#endif
