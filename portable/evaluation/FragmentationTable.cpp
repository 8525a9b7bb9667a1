/*
 * Reads fragmentation tables from CSV and writes them as CSV or as text for people. Reading is
 * strict: the region counts must run 1, 2, 3 and so on, so a row's index plus one is its region
 * count, which MeanFragmentation depends on. An absent score is an empty CSV field and a flag in
 * the row, never a zero. The parsing functions report failure by returning false with a reason,
 * and ReadFragmentationTable adds the file's name to it.
 */
#include "evaluation/FragmentationTable.h"

#include "common/NumberText.h"
#include "common/QuotedName.h"
#include "evaluation/CsvRecords.h"
#include "evaluation/EvaluationReport.h"

#include <algorithm>
#include <cstdio>

namespace evaluation {

namespace detail {

// The order matters: ParseFragmentationTable takes entry 0 as the region count and pairs entries 1
// and 2 with the best cut and the level score.
const char* const kFragmentationColumns[] = {"regions", "best_cut", "level"};

/// The position of a column in the heading, -1 when it is not there.
std::int64_t ColumnOf(const std::vector<std::string>& heading, const std::string& name) {
  for (std::size_t i = 0; i < heading.size(); ++i)
    if (heading[i] == name) return static_cast<std::int64_t>(i);
  return -1;
}

// A score field: empty, or a decimal number from 0 to 1.
bool ParseScore(const std::string& text, bool& has, double& value) {
  // An empty field is a success that leaves value untouched, so callers must look at has before
  // using it.
  has = !text.empty();
  return !has || quarrow::ReadDecimalNumber(text, 0.0, 1.0, value);
}

std::string ScoreText(bool has, double value) { return has ? Decimal(value) : std::string(); }

std::string RegionsText(std::int64_t regions) {
  return std::to_string(regions) + (regions == 1 ? " region" : " regions");
}

/// The row with the highest score of one column, the fewest regions of
/// equal ones; null where the column has none.
template <class HAS, class VALUE>
const CFragmentationRow* BestRow(const CFragmentationTable& table, HAS has, VALUE value) {
  // The strict comparison keeps the earlier row on a tie, and rows run by rising region count:
  // scores 0.4, 0.7, 0.7 give the row with 2 regions. The pointer refers into the table and lasts
  // only while its rows are unchanged.
  const CFragmentationRow* best = nullptr;
  for (const CFragmentationRow& row : table.mRows)
    if (has(row) && (!best || value(row) > value(*best))) best = &row;
  return best;
}

}  // namespace detail

bool IsFragmentationHeading(const std::vector<std::string>& heading) {
  // The score CSV of PrintScoreCsv also has level and regions columns, so best_cut is the one that
  // tells the two apart.
  return detail::ColumnOf(heading, "best_cut") >= 0;
}

bool IsFragmentationTableFile(const std::string& path) {
  std::string text, reason;
  // The reason is dropped here: a file that cannot be read gives the same false as a table of
  // another kind.
  if (!ReadTableText(path, text, reason)) return false;
  CCsvRecords records(text);
  std::vector<std::string> heading;
  return records.Heading(heading, reason) && IsFragmentationHeading(heading);
}

// The heading first, then one record per region count, checked field by field.
bool ParseFragmentationTable(const std::string& text, CFragmentationTable& table, std::string& reason) {
  // Clears rows from an earlier use, since the next expected region count is derived from the
  // number of rows. After a failure the table may still hold the rows before the bad line.
  table = CFragmentationTable();
  CCsvRecords records(text);
  std::vector<std::string> heading, fields;
  if (!records.Heading(heading, reason)) return false;
  std::int64_t columns[3];
  for (int c = 0; c < 3; ++c) {
    const std::string name = detail::kFragmentationColumns[c];
    // ColumnOf finds only the first match, so a repeated name would otherwise silently hide the
    // second column. The columns may stand in any order, and other names are ignored.
    if (std::count(heading.begin(), heading.end(), name) > 1) {
      reason = "the column " + name + " appears twice in the heading";
      return false;
    }
    columns[c] = detail::ColumnOf(heading, name);
    if (columns[c] < 0) {
      reason = "no column " + name + " (fragmentation tables come from quarrow-eval fragmentation --csv)";
      return false;
    }
  }
  while (records.Row(fields, heading.size(), reason)) {
    const std::string line = "line " + std::to_string(records.mLine);
    CFragmentationRow row;
    const std::int64_t expected = static_cast<std::int64_t>(table.mRows.size()) + 1;
    // Equal lower and upper bounds admit just one number: the third record must say 3, so gaps,
    // repeats and reordering are all refused.
    if (!quarrow::ReadWholeNumber(fields[columns[0]], expected, expected, row.mRegions)) {
      reason = line + ": regions " + quarrow::QuotedName(fields[columns[0]]) + " where " +
               std::to_string(expected) + " comes next";
      return false;
    }
    // Pointers into row let one loop fill both scores; index c here belongs to column c + 1.
    bool* const has[2] = {&row.mHasBestCut, &row.mHasLevel};
    double* const value[2] = {&row.mBestCut, &row.mLevel};
    for (int c = 0; c < 2; ++c)
      if (!detail::ParseScore(fields[columns[c + 1]], *has[c], *value[c])) {
        reason = line + ": " + detail::kFragmentationColumns[c + 1] +
                 " is neither empty nor a decimal number from 0 to 1";
        return false;
      }
    table.mRows.push_back(row);
  }
  // The loop ends whenever Row returns false, so the verdict is left to TableEnded, which is told
  // whether there was at least one row.
  return TableEnded(!table.mRows.empty(), reason);
}

bool ReadFragmentationTable(const std::string& path, CFragmentationTable& table, std::string& reason) {
  std::string text;
  if (!ReadTableText(path, text, reason)) return false;
  if (ParseFragmentationTable(text, table, reason)) return true;
  reason = quarrow::QuotedName(path) + " is not a fragmentation table: " + reason;
  return false;
}

void PrintFragmentationCsv(std::ostream& out, const CFragmentationTable& table) {
  // Level numbers are not written, so a table read back has lost them, and its scores are rounded
  // to six decimals.
  out << "regions,best_cut,level\n";
  for (const CFragmentationRow& row : table.mRows)
    out << row.mRegions << ',' << detail::ScoreText(row.mHasBestCut, row.mBestCut) << ','
        << detail::ScoreText(row.mHasLevel, row.mLevel) << '\n';
}

void PrintFragmentationText(std::ostream& out, const CFragmentationTable& table) {
  out << "regions  best_cut     level\n";
  for (const CFragmentationRow& row : table.mRows) {
    char text[96];
    // The cast matches %lld on platforms where std::int64_t is a different type from long long.
    std::snprintf(text, sizeof text, "%7lld %9s %9s", static_cast<long long>(row.mRegions),
                  row.mHasBestCut ? Decimal(row.mBestCut).c_str() : "-", row.mHasLevel ? Decimal(row.mLevel).c_str() : "-");
    out << text;
    if (row.mLevelNumber > 0) out << "  level " << row.mLevelNumber;
    out << '\n';
  }
  const CFragmentationRow* cut = detail::BestRow(
      table, [](const CFragmentationRow& row) { return row.mHasBestCut; },
      [](const CFragmentationRow& row) { return row.mBestCut; });
  const CFragmentationRow* level = detail::BestRow(
      table, [](const CFragmentationRow& row) { return row.mHasLevel; },
      [](const CFragmentationRow& row) { return row.mLevel; });
  // A null row means that no row has a score in that column, and its summary line is left out.
  if (cut) out << "best cut: " << detail::RegionsText(cut->mRegions) << " (" << Decimal(cut->mBestCut) << ")\n";
  if (level) {
    out << "best level: ";
    if (level->mLevelNumber > 0) out << "level " << level->mLevelNumber << ", ";
    out << detail::RegionsText(level->mRegions) << " (" << Decimal(level->mLevel) << ")\n";
  }
}

}  // namespace evaluation
