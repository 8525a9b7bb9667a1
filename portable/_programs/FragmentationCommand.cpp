/*
 * Turns fragmentation results into a table, a mean table or a chart curve, with
 * CFragmentationTable as the form that all three paths pass through. PrintFragmentation scores the
 * cuts of a run's tree against the ground truths, while PrintFragmentationSummary and
 * ReadFragmentationCurve start from tables read back from files. Failures go through Refuse, which
 * throws, so the code after a check can rely on what was checked. The printing functions do all
 * their refusing before the first write to the stream.
 */
#include "_programs/FragmentationCommand.h"

#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "_programs/RunLevels.h"
#include "evaluation/BestCuts.h"
#include "evaluation/FragmentationSummary.h"
#include "evaluation/FragmentationTable.h"
#include "evaluation/Labelling.h"

namespace companion {

namespace {

// The curve's units as shares, with the level numbers.
evaluation::CFragmentationTable TableOf(const evaluation::CCutCurve& curve) {
  // The curve's arrays start at 0 while region counts start at 1, so the values for k = 5 are at
  // index 4. Every k up to RegionCounts() gets a row, even one with neither a cut nor a level.
  evaluation::CFragmentationTable table;
  for (std::int32_t k = 1; k <= curve.RegionCounts(); ++k) {
    evaluation::CFragmentationRow row;
    row.mRegions = k;
    const std::int64_t best = curve.mBestCut[k - 1], level = curve.mLevelScore[k - 1];
    // A negative entry means that there is no cut with k regions. The 0.0 stored then is only a
    // filler, so readers must test the flag before they use the number.
    row.mHasBestCut = best >= 0;
    row.mBestCut = row.mHasBestCut ? curve.Score(best) : 0.0;
    row.mHasLevel = level >= 0;
    row.mLevel = row.mHasLevel ? curve.Score(level) : 0.0;
    row.mLevelNumber = curve.mLevel[k - 1];
    table.mRows.push_back(row);
  }
  return table;
}

}  // namespace

// Every file's size before any is read whole, then the tree, the truths, the sweep.
void PrintFragmentation(const CFragmentationRequest& request, std::ostream& out) {
  if (!CRunLevels::IsRunName(request.mRun))
    Refuse(Quoted(request.mRun) + " is not a run's list or hierarchy file (its name must end in .sil or .qtree)");
  if (request.mTruths.empty()) Refuse("no ground truth given: put the files after --gt");
  CRunLevels run(request.mRun);
  std::int32_t width = 0, height = 0;
  run.LevelSize(1, width, height);
  // Level 1 sets the size that each truth must match in both directions: 200 x 100 against 100 x
  // 200 is refused although the pixel counts agree.
  for (const std::string& path : request.mTruths) {
    std::int32_t w = 0, h = 0;
    ReadSegmentSize(path, w, h);
    if (w != width || h != height)
      Refuse("size mismatch: " + Quoted(path) + " is " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels but " + Quoted(run.LevelName(1)) + " is " + std::to_string(width) + " x " +
             std::to_string(height));
  }
  std::string reason;
  const hierarchy::CHierarchy* tree = run.Nested(reason);
  if (!tree) Refuse("the levels of " + Quoted(request.mRun) + " make no tree: " + reason);
  std::vector<evaluation::CLabelling> truths(request.mTruths.size());
  for (std::size_t t = 0; t < truths.size(); ++t) evaluation::MakeLabelling(LoadSegments(request.mTruths[t]), truths[t]);

  const evaluation::CCutCurve curve = evaluation::FindBestCuts(*tree, truths, request.mMaxRegions);
  const evaluation::CFragmentationTable table = TableOf(curve);
  if (request.mCsv) {
    evaluation::PrintFragmentationCsv(out, table);
    return;
  }
  INDEX leaves = 0;
  // Entries of size 0 are not counted as regions: sizes 5, 0, 3 give 2 leaves. Index 0 of mLevels
  // is what the output calls level 1.
  for (INDEX size : tree->mLevels[0].mSize) leaves += size > 0 ? 1 : 0;
  out << (run.IsHierarchy() ? "hierarchy file " : "list ") << request.mRun << ": " << tree->TopLevel()
      << " levels, " << leaves << " regions at level 1\n"
      << "ground truths: " << truths.size() << ", " << width << " x " << height << " pixels\n"
      << "score: each region's pixels times its best overlap with a ground-truth region, over all pixels\n";
  evaluation::PrintFragmentationText(out, table);
}

void PrintFragmentationSummary(const std::vector<std::string>& paths, bool csv, std::ostream& out) {
  std::vector<evaluation::CFragmentationTable> tables(paths.size());
  // All tables are loaded before the mean is taken, so one unreadable file at the end of the list
  // still leaves the output empty.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string reason;
    if (!evaluation::ReadFragmentationTable(paths[i], tables[i], reason)) Refuse(reason);
  }
  const evaluation::CFragmentationTable mean = evaluation::MeanFragmentation(tables);
  if (csv) {
    evaluation::PrintFragmentationCsv(out, mean);
    return;
  }
  out << "dataset: " << tables.size() << (tables.size() == 1 ? " image" : " images") << ", the mean of their best cuts and levels\n";
  evaluation::PrintFragmentationText(out, mean);
}

// These constants are visible to other files only because the header declares them extern first; a
// namespace-scope const would otherwise be local to this file.
const char* const kFragmentationLineText = "best cut with k regions";
const char* const kFragmentationMarkText = "the level with k regions";

view::CCurveSeries ReadFragmentationCurve(const std::string& path) {
  evaluation::CFragmentationTable table;
  std::string reason;
  if (!evaluation::ReadFragmentationTable(path, table, reason)) Refuse(reason);
  view::CCurveSeries curve;
  curve.mName = path;
  // Line and marks are filled independently, so a row can give a point to both, to one or to
  // neither. Missing values leave a gap in the points and are not plotted as 0.
  for (const evaluation::CFragmentationRow& row : table.mRows) {
    if (row.mHasBestCut) curve.mLine.push_back({row.mRegions, row.mBestCut});
    if (row.mHasLevel) curve.mMarks.push_back({row.mRegions, row.mLevel});
  }
  return curve;
}

}  // namespace companion
