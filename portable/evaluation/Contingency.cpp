#include "evaluation/Contingency.h"

#include "common/Assert.h"

#include <cstddef>

namespace evaluation {

namespace detail {

// Calls visit(start, length, label) for every row run of the labelling, in
// row-major order.
template <class VISIT>
void ForEachRun(const CLabelling& labelling, VISIT visit) {
  const INDEX* labels = labelling.mLabels.data();
  for (std::int32_t y = 0; y < labelling.mHeight; ++y) {
    const std::int32_t rowStart = y * labelling.mWidth, rowEnd = rowStart + labelling.mWidth;
    std::int32_t start = rowStart;
    for (std::int32_t p = rowStart + 1; p <= rowEnd; ++p)
      if (p == rowEnd || labels[p] != labels[start]) {
        visit(start, p - start, labels[start]);
        start = p;
      }
  }
}

}  // namespace detail

// Counting sort of the runs: runs per region, their running sums as
// starts, then a second walk placing each run.
void GroupRunsByRegion(const CLabelling& labelling, CRegionRuns& grouped) {
  const std::size_t regions = static_cast<std::size_t>(labelling.mRegionCount);
  grouped.mBegin.assign(regions + 1, 0);
  grouped.mSizes.assign(regions, 0);
  detail::ForEachRun(labelling, [&](std::int32_t, std::int32_t length, INDEX label) {
    ++grouped.mBegin[label + 1];
    grouped.mSizes[label] += length;
  });
  for (std::size_t r = 0; r < regions; ++r) grouped.mBegin[r + 1] += grouped.mBegin[r];

  const std::size_t runs = static_cast<std::size_t>(grouped.mBegin[regions]);
  grouped.mRunStart.resize(runs);
  grouped.mRunLength.resize(runs);
  std::vector<std::int32_t> next(grouped.mBegin.begin(), grouped.mBegin.end() - 1);
  detail::ForEachRun(labelling, [&](std::int32_t start, std::int32_t length, INDEX label) {
    const std::int32_t slot = next[label]++;
    grouped.mRunStart[slot] = start;
    grouped.mRunLength[slot] = length;
  });
}

// One walk over the truth regions, run by run. Pixels with the machine
// label of the pixel before them are only counted; at a change of label
// the count goes to its cell, which a slot per machine label finds (slots
// are cleared again when the region ends).
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           const CRegionRuns& truthRuns, CContingencyTable& table) {
  Q_ASSERT(machine.mWidth==truth.mWidth && machine.mHeight==truth.mHeight);
  BuildContingencyTable(machine.mLabels.data(), machine.mRegionCount, truth, truthRuns, table);
}

// As above, from the labels alone.
void BuildContingencyTable(const INDEX* machineLabels, INDEX machineLabelCount, const CLabelling& truth,
                           const CRegionRuns& truthRuns, CContingencyTable& table) {
  Q_ASSERT(truthRuns.RegionCount()==truth.mRegionCount);

  table.mPixelCount = truth.PixelCount();
  table.mMachineSizes.assign(static_cast<std::size_t>(machineLabelCount), 0);
  table.mTruthSizes = truthRuns.mSizes;
  table.mTruthBegin.resize(static_cast<std::size_t>(truth.mRegionCount) + 1);
  table.mCellMachine.clear();
  table.mCellCount.clear();
  std::vector<std::int32_t>& cellOfMachine = table.mSlotOfMachine;
  if (cellOfMachine.size() < table.mMachineSizes.size())
    cellOfMachine.resize(table.mMachineSizes.size(), -1);

  auto add = [&](INDEX i, std::int32_t count) {
    std::int32_t& cell = cellOfMachine[i];
    if (cell < 0) {
      cell = table.CellCount();
      table.mCellMachine.push_back(i);
      table.mCellCount.push_back(0);
    }
    table.mCellCount[cell] += count;
    table.mMachineSizes[i] += count;
  };

  const INDEX* labels = machineLabels;
  for (INDEX j = 0; j < truth.mRegionCount; ++j) {
    const std::int32_t first = table.CellCount();
    table.mTruthBegin[j] = first;
    INDEX current = labels[truthRuns.mRunStart[truthRuns.mBegin[j]]];
    std::int32_t pending = 0;
    for (std::int32_t r = truthRuns.mBegin[j]; r < truthRuns.mBegin[j + 1]; ++r) {
      const INDEX* run = labels + truthRuns.mRunStart[r];
      for (std::int32_t k = 0; k < truthRuns.mRunLength[r]; ++k) {
        if (run[k] != current) {
          add(current, pending);
          current = run[k];
          pending = 0;
        }
        ++pending;
      }
    }
    add(current, pending);
    for (std::int32_t c = first; c < table.CellCount(); ++c) cellOfMachine[table.mCellMachine[c]] = -1;
  }
  table.mTruthBegin[truth.mRegionCount] = table.CellCount();
}

// Each truth region's cells in order, each moved to its parent's cell,
// which the first of them opens (a slot per parent finds it, cleared when
// the truth region ends). Cells only shrink in number, so the table is
// rewritten in place.
void MergeMachineRegions(const INDEX* parent, INDEX parentCount, CContingencyTable& table,
                         std::vector<std::int32_t>* firstSource) {
  if (firstSource != nullptr) firstSource->resize(table.mCellCount.size());
  std::vector<std::int32_t> sizes(static_cast<std::size_t>(parentCount), 0);
  for (INDEX i = 0; i < table.MachineRegionCount(); ++i) {
    Q_ASSERT(parent[i] >= 0 && parent[i] < parentCount);
    sizes[static_cast<std::size_t>(parent[i])] += table.mMachineSizes[static_cast<std::size_t>(i)];
  }
  table.mMachineSizes.swap(sizes);
  std::vector<std::int32_t>& cellOfParent = table.mSlotOfMachine;
  if (cellOfParent.size() < static_cast<std::size_t>(parentCount))
    cellOfParent.resize(static_cast<std::size_t>(parentCount), -1);

  std::int32_t written = 0;
  for (INDEX j = 0; j < table.TruthRegionCount(); ++j) {
    const std::int32_t first = written, begin = table.mTruthBegin[j], end = table.mTruthBegin[j + 1];
    table.mTruthBegin[j] = first;
    for (std::int32_t c = begin; c < end; ++c) {
      const INDEX i = parent[table.mCellMachine[c]];
      std::int32_t& cell = cellOfParent[static_cast<std::size_t>(i)];
      if (cell < 0) {
        cell = written++;
        table.mCellMachine[cell] = i;
        table.mCellCount[cell] = table.mCellCount[c];
        if (firstSource != nullptr) (*firstSource)[cell] = c;
      } else {
        table.mCellCount[cell] += table.mCellCount[c];
      }
    }
    for (std::int32_t c = first; c < written; ++c) cellOfParent[table.mCellMachine[c]] = -1;
  }
  table.mTruthBegin[table.TruthRegionCount()] = written;
  table.mCellMachine.resize(static_cast<std::size_t>(written));
  table.mCellCount.resize(static_cast<std::size_t>(written));
  if (firstSource != nullptr) firstSource->resize(static_cast<std::size_t>(written));
}

// Convenience for a single comparison.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           CContingencyTable& table) {
  CRegionRuns truthRuns;
  GroupRunsByRegion(truth, truthRuns);
  BuildContingencyTable(machine, truth, truthRuns, table);
}

}  // namespace evaluation
