#include "evaluation/EvaluationReport.h"

#include <cstdio>

namespace evaluation {

namespace detail {

// Fixed six decimals, independent of the stream's settings.
std::string Decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// A CSV field, quoted with doubled quotes when it needs to be.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The scores of one level as aligned columns.
std::string TableRow(const CLevelResult& level) {
  const CLevelScores& s = level.mScores;
  char text[256];
  std::snprintf(text, sizeof text, "%5d %8d %9s %9s %9s %9s %9s %9s  ", int(level.mLevel),
                int(s.mRegionCount), Decimal(s.mRandIndex).c_str(),
                Decimal(s.mVariationOfInformation).c_str(), Decimal(s.mCovering).c_str(),
                Decimal(s.mPrecision).c_str(), Decimal(s.mRecall).c_str(),
                Decimal(s.mFMeasure).c_str());
  return text + level.mFile;
}

// "best <measure>: level <n> (<value>)".
void PrintBest(std::ostream& out, const char* measure, const std::vector<CLevelResult>& levels,
               std::int32_t position, double value) {
  out << "best " << measure << ": level " << levels[position].mLevel << " (" << Decimal(value)
      << ")\n";
}

}  // namespace detail

// Heading, rows, then the best level by each measure.
void PrintScoreTable(std::ostream& out, const std::vector<CLevelResult>& levels) {
  out << "level  regions       PRI        VI  covering         P         R         F  file\n";
  std::vector<CLevelScores> scores;
  for (const CLevelResult& level : levels) {
    out << detail::TableRow(level) << '\n';
    scores.push_back(level.mScores);
  }
  if (levels.empty()) return;
  const CBestLevels best = FindBestLevels(scores);
  detail::PrintBest(out, "PRI", levels, best.mRandIndex, scores[best.mRandIndex].mRandIndex);
  detail::PrintBest(out, "VI", levels, best.mVariationOfInformation,
                    scores[best.mVariationOfInformation].mVariationOfInformation);
  detail::PrintBest(out, "covering", levels, best.mCovering, scores[best.mCovering].mCovering);
  detail::PrintBest(out, "F", levels, best.mFMeasure, scores[best.mFMeasure].mFMeasure);
}

// One heading, one row per level.
void PrintScoreCsv(std::ostream& out, const std::vector<CLevelResult>& levels) {
  out << "level,regions,pri,vi,covering,precision,recall,f,file\n";
  for (const CLevelResult& level : levels) {
    const CLevelScores& s = level.mScores;
    out << level.mLevel << ',' << s.mRegionCount << ',' << detail::Decimal(s.mRandIndex) << ','
        << detail::Decimal(s.mVariationOfInformation) << ',' << detail::Decimal(s.mCovering)
        << ',' << detail::Decimal(s.mPrecision) << ',' << detail::Decimal(s.mRecall) << ','
        << detail::Decimal(s.mFMeasure) << ',' << detail::CsvField(level.mFile) << '\n';
  }
}

}  // namespace evaluation
