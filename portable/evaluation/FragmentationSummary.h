#ifndef QUARROW_EVALUATION_FRAGMENTATIONSUMMARY_H
#define QUARROW_EVALUATION_FRAGMENTATIONSUMMARY_H

#include "evaluation/FragmentationTable.h"

#include <vector>

namespace evaluation {

/// The mean curve of a dataset from its images' fragmentation tables (at
/// least one), a row for every region count k from 1 to the most rows of
/// any table:
/// - best_cut: the mean over the images of their best cut with k regions,
///   absent where an image has none (its table stops before k, or no cut
///   of its tree has k regions);
/// - level: the mean over the images of the score of each image's finest
///   level with at most k regions (its row with the most regions up to k
///   that has a level), absent where an image has no level with at most k
///   regions. So every image counts at every k, as a dataset setting of k
///   regions takes it for a summary by region count.
/// The means add the images in the order given. Level numbers are not kept.
CFragmentationTable MeanFragmentation(const std::vector<CFragmentationTable>& tables);

}  // namespace evaluation

#endif
