#include "evaluation/SummaryReport.h"

#include "common/ReplacedFile.h"
#include "evaluation/EvaluationReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace evaluation {

namespace detail {

/// A measure's name in each form, and its summary.
struct CNamedMeasure {
  std::string mLabel;   ///< for people
  std::string mColumn;  ///< in the CSV
  const CMeasureSummary* mSummary;
};

// The measures in the order they are printed.
std::vector<CNamedMeasure> Measures(const CDatasetSummary& summary, const std::string& viColumn) {
  const std::string viLabel = viColumn == "vi_bits" ? "VI(bits)" : "VI(nats)";
  return {{"PRI", "pri", &summary.mRandIndex},
          {viLabel, viColumn, &summary.mVariationOfInformation},
          {"covering", "covering", &summary.mCovering},
          {"precision", "precision", &summary.mPrecision},
          {"recall", "recall", &summary.mRecall},
          {"F", "f", &summary.mFMeasure}};
}

// A setting as printed: a level number or a region count as a whole
// number, a scale with six decimals.
std::string SettingText(double at, SUMMARY_AXIS axis) {
  if (axis == axis_scale) return Decimal(at);
  return std::to_string(static_cast<long long>(at));
}

const char* AxisName(SUMMARY_AXIS axis) {
  return axis == axis_level ? "level" : axis == axis_regions ? "regions" : "scale";
}

// Aligned columns: the measure, ODS, its setting, OIS.
std::string SummaryLine(const std::string& measure, const std::string& ods, const std::string& at,
                        const std::string& ois) {
  char text[256];
  std::snprintf(text, sizeof text, "%-9s %9s %10s %9s\n", measure.c_str(), ods.c_str(), at.c_str(),
                ois.c_str());
  return text;
}

}  // namespace detail

// The dataset's size, a heading, one line per measure, then what precision
// and recall stand for.
void PrintSummaryTable(std::ostream& out, const std::vector<CScoreTable>& tables,
                       const CDatasetSummary& summary, SUMMARY_AXIS axis) {
  std::size_t fewest = tables[0].mRows.size(), most = fewest;
  for (const CScoreTable& table : tables) {
    fewest = std::min(fewest, table.mRows.size());
    most = std::max(most, table.mRows.size());
  }
  out << "dataset: " << tables.size() << (tables.size() == 1 ? " image, " : " images, ")
      << (fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most))
      << (most == 1 ? " level" : " levels") << " each\n";
  const std::string& viColumn = tables[0].mViColumn;
  out << detail::SummaryLine("measure", "ODS", std::string("at ") + detail::AxisName(axis), "OIS");
  for (const detail::CNamedMeasure& m : detail::Measures(summary, viColumn))
    out << detail::SummaryLine(m.mLabel, Decimal(m.mSummary->mOds), detail::SettingText(m.mSummary->mOdsAt, axis),
                               Decimal(m.mSummary->mOis));
  out << "precision and recall are those where F is best\n";
}

// One row per measure.
void PrintSummaryCsv(std::ostream& out, const CDatasetSummary& summary, const std::string& viColumn,
                     SUMMARY_AXIS axis) {
  out << "measure,ods,ods_at,ois\n";
  for (const detail::CNamedMeasure& m : detail::Measures(summary, viColumn))
    out << m.mColumn << ',' << Decimal(m.mSummary->mOds) << ',' << detail::SettingText(m.mSummary->mOdsAt, axis)
        << ',' << Decimal(m.mSummary->mOis) << '\n';
}

// One row per setting, in the order tried.
void PrintCurveCsv(std::ostream& out, const CDatasetSummary& summary, SUMMARY_AXIS axis) {
  out << detail::AxisName(axis) << ",precision,recall,f\n";
  for (const CCurvePoint& point : summary.mCurve)
    out << detail::SettingText(point.mAt, axis) << ',' << Decimal(point.mPrecision) << ',' << Decimal(point.mRecall) << ','
        << Decimal(point.mFMeasure) << '\n';
}

// A stream to the temporary name, checked after closing; removed on failure.
bool WriteCurveFile(const std::string& path, const CDatasetSummary& summary, SUMMARY_AXIS axis,
                    std::string& reason) {
  std::ostringstream text;
  PrintCurveCsv(text, summary, axis);
  return quarrow::ReplaceFile(path, text.str(), reason);
}

}  // namespace evaluation
