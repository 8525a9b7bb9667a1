#include "evaluation/Contingency.h"

#include "common/Assert.h"

#include <cstddef>

namespace evaluation {

// Counting sort: region sizes, their running sums as starts, then one pass placing pixels.
void GroupPixelsByRegion(const CLabelling& labelling, CRegionPixels& grouped) {
  const std::int32_t pixelCount = labelling.PixelCount();
  grouped.mBegin.assign(static_cast<std::size_t>(labelling.mRegionCount) + 1, 0);
  for (std::int32_t p = 0; p < pixelCount; ++p) ++grouped.mBegin[labelling.mLabels[p] + 1];
  for (INDEX r = 0; r < labelling.mRegionCount; ++r) grouped.mBegin[r + 1] += grouped.mBegin[r];

  grouped.mPixels.resize(static_cast<std::size_t>(pixelCount));
  std::vector<std::int32_t> next(grouped.mBegin.begin(), grouped.mBegin.end() - 1);
  for (std::int32_t p = 0; p < pixelCount; ++p) grouped.mPixels[next[labelling.mLabels[p]]++] = p;
}

// One walk over the truth regions; a slot per machine label finds the
// region's cell for that label, and is cleared again when the region ends.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           const CRegionPixels& truthPixels, CContingencyTable& table) {
  Q_ASSERT(machine.mWidth==truth.mWidth && machine.mHeight==truth.mHeight);
  Q_ASSERT(truthPixels.RegionCount()==truth.mRegionCount);

  table.mPixelCount = truth.PixelCount();
  table.mMachineSizes.assign(static_cast<std::size_t>(machine.mRegionCount), 0);
  table.mTruthSizes.resize(static_cast<std::size_t>(truth.mRegionCount));
  table.mTruthBegin.resize(static_cast<std::size_t>(truth.mRegionCount) + 1);
  table.mCellMachine.clear();
  table.mCellCount.clear();

  std::vector<std::int32_t> cellOfMachine(static_cast<std::size_t>(machine.mRegionCount), -1);
  for (INDEX j = 0; j < truth.mRegionCount; ++j) {
    const std::int32_t first = table.CellCount();
    table.mTruthBegin[j] = first;
    table.mTruthSizes[j] = truthPixels.RegionSize(j);
    for (std::int32_t k = truthPixels.mBegin[j]; k < truthPixels.mBegin[j + 1]; ++k) {
      const INDEX i = machine.mLabels[truthPixels.mPixels[k]];
      std::int32_t& cell = cellOfMachine[i];
      if (cell < 0) {
        cell = table.CellCount();
        table.mCellMachine.push_back(i);
        table.mCellCount.push_back(0);
      }
      ++table.mCellCount[cell];
      ++table.mMachineSizes[i];
    }
    for (std::int32_t c = first; c < table.CellCount(); ++c) cellOfMachine[table.mCellMachine[c]] = -1;
  }
  table.mTruthBegin[truth.mRegionCount] = table.CellCount();
}

// Convenience for a single comparison.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           CContingencyTable& table) {
  CRegionPixels truthPixels;
  GroupPixelsByRegion(truth, truthPixels);
  BuildContingencyTable(machine, truth, truthPixels, table);
}

}  // namespace evaluation
