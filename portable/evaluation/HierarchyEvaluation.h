#ifndef QUARROW_EVALUATION_HIERARCHYEVALUATION_H
#define QUARROW_EVALUATION_HIERARCHYEVALUATION_H

#include "evaluation/EvaluationProtocol.h"
#include "evaluation/LevelEvaluation.h"
#include "hierarchy/Hierarchy.h"

#include <vector>

namespace evaluation {

/// Scores every level of a hierarchy, 1 to the top, against its ground
/// truths (at least one, each of the hierarchy's size and prepared for the
/// protocol): the same numbers, bit for bit, as EvaluateLevel gives for
/// each level's labelling alone, found by working up the tree instead of
/// starting again at every level:
/// - each ground truth's contingency table is made once from the pixels of
///   level 1 and then merged from each level to the next
///   (MergeMachineRegions);
/// - standard protocol: a level's block-rule boundary is looked for among
///   the level below's (CNestedBoundaries), and each ground truth's
///   one-to-one matching is carried from level to level
///   (CIncrementalMatcher);
/// - simple protocol: each level's boundary maps are drawn from its labels,
///   which follow from the level below's through the parents.
std::vector<CLevelScores> EvaluateHierarchy(const hierarchy::CHierarchy& tree,
                                            const std::vector<CGroundTruth>& truths, const CProtocol& protocol);

}  // namespace evaluation

#endif
