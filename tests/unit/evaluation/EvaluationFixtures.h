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

}  // namespace evaluation_test

#endif
