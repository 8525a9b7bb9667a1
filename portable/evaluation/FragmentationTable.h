#ifndef QUARROW_EVALUATION_FRAGMENTATIONTABLE_H
#define QUARROW_EVALUATION_FRAGMENTATIONTABLE_H

/// A fragmentation table: for k = 1, 2, ... regions, the score of the best
/// cut with k regions and that of a level with k regions, each where there
/// is one. `quarrow-eval fragmentation` prints one per image, `quarrow-eval
/// summary` the mean of several; both as CSV with the heading
/// "regions,best_cut,level", which is read back here.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace evaluation {

/// One region count. A score is a share from 0 to 1, or absent.
struct CFragmentationRow {
  std::int64_t mRegions = 0;
  bool mHasBestCut = false;
  double mBestCut = 0.0;
  bool mHasLevel = false;
  double mLevel = 0.0;
  /// The number of the level, 0 where it is not known (a table read back,
  /// or a mean) or there is no level.
  std::int32_t mLevelNumber = 0;
};

/// Invariant: row i (from 0) has i + 1 regions.
struct CFragmentationTable {
  std::vector<CFragmentationRow> mRows;
};

/// Whether a CSV heading is a fragmentation table's: it names best_cut.
bool IsFragmentationHeading(const std::vector<std::string>& heading);

/// Whether a file's first record is a fragmentation table's heading; false
/// as well when it cannot be read.
bool IsFragmentationTableFile(const std::string& path);

/// Parses a table from its text (CsvRecords.h). The heading names the
/// columns in any order: regions, best_cut and level, each once; others
/// are ignored. Every row has as many fields as the heading; regions are
/// 1, 2, ... in order; a score is empty or a decimal number from 0 to 1
/// (common/NumberText.h). At least one row. False, with the reason in one
/// phrase naming the line and the column where it can, for text that is
/// not such a table.
bool ParseFragmentationTable(const std::string& text, CFragmentationTable& table, std::string& reason);

/// Reads and parses the table in a regular file. False, with the reason in
/// one phrase that names the file, when it cannot be read or is not one.
bool ReadFragmentationTable(const std::string& path, CFragmentationTable& table, std::string& reason);

/// The table as CSV: the heading "regions,best_cut,level", then one row
/// per region count, scores with six decimals, an absent one empty.
void PrintFragmentationCsv(std::ostream& out, const CFragmentationTable& table);

/// The table for people: aligned columns "regions best_cut level", a '-'
/// for an absent score, the level's number after its score where known;
/// then the best cut of all and the best level of all (the fewest regions
/// of equal scores), where there are some.
void PrintFragmentationText(std::ostream& out, const CFragmentationTable& table);

}  // namespace evaluation

#endif
