#include "evaluation/ScoreTable.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/QuotedName.h"
#include "evaluation/CsvRecords.h"

namespace evaluation {

namespace detail {

/// The largest count taken: far above any image's pixels times its ground
/// truths, and low enough that the counts of millions of tables add up
/// without overflow.
const std::int64_t kMostCount = std::int64_t(1) << 40;

// A whole field that is a whole number from 0 to kMostCount.
bool ParseCount(const std::string& text, std::int64_t& value) {
  return quarrow::ReadWholeNumber(text, std::int64_t(0), kMostCount, value);
}

// A whole field that is a decimal number from 0 to `most`.
bool ParseMeasure(const std::string& text, double most, double& value) {
  return quarrow::ReadDecimalNumber(text, 0.0, most, value);
}

/// The largest variation of information taken, in bits or nats: twice the
/// logarithm of a count of pixels far above any image's.
const double kMostVariation = 128.0;

/// The largest scale taken either way: far beyond any weight less any
/// allowance a build ranks by.
const double kMostScale = 1e15;

// A whole field that is a decimal number from -kMostScale to kMostScale.
bool ParseScale(const std::string& text, double& value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!quarrow::ReadDecimalNumber(negative ? text.substr(1) : text, 0.0, kMostScale, value)) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace detail

// The heading first, then one record per level, each checked field by field.
bool ParseScoreTable(const std::string& text, CScoreTable& table, std::string& reason) {
  table = CScoreTable();
  CCsvRecords records(text);
  std::vector<std::string> heading, fields;
  if (!records.Heading(heading, reason)) return false;
  auto column = [&](const std::string& name) {
    for (std::size_t i = 0; i < heading.size(); ++i)
      if (heading[i] == name) return static_cast<std::int64_t>(i);
    return std::int64_t(-1);
  };
  const char* const countNames[] = {"level", "regions", "level_boundary", "level_matched",
                                    "truth_boundary", "truth_matched", "truth_area"};
  const char* const numberNames[] = {"pri", "covering_sum"};
  for (const char* name : {"level", "regions", "level_boundary", "level_matched", "truth_boundary", "truth_matched",
                           "truth_area", "pri", "covering_sum", "vi_bits", "vi_nats", "scale"})
    if (std::count(heading.begin(), heading.end(), std::string(name)) > 1) {
      reason = std::string("the column ") + name + " appears twice in the heading";
      return false;
    }
  for (const char* name : countNames)
    if (column(name) < 0) {
      reason = std::string("no column ") + name +
               " (the per-image tables come from quarrow-eval --protocol standard --csv)";
      return false;
    }
  for (const char* name : numberNames)
    if (column(name) < 0) {
      reason = std::string("no column ") + name;
      return false;
    }
  const bool bits = column("vi_bits") >= 0, nats = column("vi_nats") >= 0;
  if (bits == nats) {
    reason = bits ? "both a vi_bits and a vi_nats column" : "no column vi_bits or vi_nats";
    return false;
  }
  table.mViColumn = bits ? "vi_bits" : "vi_nats";
  const std::int64_t scaleColumn = column("scale");
  table.mScales = scaleColumn >= 0;

  while (records.Row(fields, heading.size(), reason)) {
    const std::string line = "line " + std::to_string(records.mLine);
    std::int64_t counts[7];
    for (int i = 0; i < 7; ++i)
      if (!detail::ParseCount(fields[column(countNames[i])], counts[i])) {
        reason = line + ": " + countNames[i] + " is not a whole number from 0 to 2^40";
        return false;
      }
    double numbers[3];
    const std::int64_t numberColumns[3] = {column("pri"), column("covering_sum"), column(table.mViColumn)};
    const char* const numberColumnNames[3] = {"pri", "covering_sum", table.mViColumn.c_str()};
    const double most[3] = {1.0, double(detail::kMostCount), detail::kMostVariation};
    const char* const ranges[3] = {" is not a decimal number from 0 to 1", " is not a decimal number from 0 to 2^40",
                                   " is not a decimal number from 0 to 128"};
    for (int i = 0; i < 3; ++i)
      if (!detail::ParseMeasure(fields[numberColumns[i]], most[i], numbers[i])) {
        reason = line + ": " + numberColumnNames[i] + ranges[i];
        return false;
      }
    CScoreRow row;
    row.mLevel = counts[0] <= 0x7fffffff ? static_cast<std::int32_t>(counts[0]) : -1;
    row.mRegionCount = counts[1];
    row.mCounts.mLevelBoundary = counts[2];
    row.mCounts.mLevelMatched = counts[3];
    row.mCounts.mTruthBoundary = counts[4];
    row.mCounts.mTruthMatched = counts[5];
    row.mCounts.mTruthArea = counts[6];
    row.mRandIndex = numbers[0];
    row.mCounts.mCoveringSum = numbers[1];
    row.mVariationOfInformation = numbers[2];
    if (table.mScales) {
      if (!detail::ParseScale(fields[scaleColumn], row.mScale)) {
        reason = line + ": scale is not a decimal number from -10^15 to 10^15";
        return false;
      }
      if (!table.mRows.empty() && row.mScale < table.mRows.back().mScale) {
        reason = line + ": the scale falls below the row's before";
        return false;
      }
    }
    if (row.mLevel != static_cast<std::int64_t>(table.mRows.size()) + 1) {
      reason = line + ": level " + fields[column("level")] + " where level " +
               std::to_string(table.mRows.size() + 1) + " comes next";
      return false;
    }
    if (row.mCounts.mLevelMatched > row.mCounts.mLevelBoundary ||
        row.mCounts.mTruthMatched > row.mCounts.mTruthBoundary ||
        row.mCounts.mCoveringSum > double(row.mCounts.mTruthArea)) {
      reason = line + ": more matched than boundary pixels, or a covering sum above the truth area";
      return false;
    }
    table.mRows.push_back(row);
  }
  return TableEnded(!table.mRows.empty(), reason);
}

// The whole file, then the parser.
bool ReadScoreTable(const std::string& path, CScoreTable& table, std::string& reason) {
  std::string text;
  if (!ReadTableText(path, text, reason)) return false;
  if (ParseScoreTable(text, table, reason)) return true;
  reason = quarrow::QuotedName(path) + " is not a per-image table: " + reason;
  return false;
}

}  // namespace evaluation
