/*
 * Turns evaluated levels into text, either a table for people or CSV. PrintEvaluation chooses
 * between them: CSV goes out alone, while the readable report puts notes, image size and matching
 * distance above its table. Both printers format scores through Decimal, so a level shows the same
 * digits in either form. The readable table also copies the scores into a list parallel to the
 * levels, so that a position found by FindBestLevels indexes both.
 */
#include "evaluation/EvaluationReport.h"

#include "evaluation/BoundaryMatching.h"

#include <cstdio>

namespace evaluation {

// The C library's formatting, so that the stream's settings do not matter.
std::string Decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Doubled quotes inside, quotes around.
std::string CsvField(const std::string& text) {
  // Text without a special character passes unchanged, while a"b,c comes out as "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

namespace detail {

// The scores of one level as aligned columns.
std::string TableRow(const CLevelResult& level) {
  const CLevelScores& s = level.mScores;
  char text[256];
  // The strings returned by Decimal live until the end of this whole statement, so their c_str
  // pointers stay valid during the call. Keeping such a pointer for a later statement would leave
  // it dangling.
  std::snprintf(text, sizeof text, "%5d %8d %9s %9s %9s %9s %9s %9s  ", int(level.mLevel),
                int(s.mRegionCount), Decimal(s.mRandIndex).c_str(),
                Decimal(s.mVariationOfInformation).c_str(), Decimal(s.mCovering).c_str(),
                Decimal(s.mPrecision).c_str(), Decimal(s.mRecall).c_str(),
                Decimal(s.mFMeasure).c_str());
  // Appended outside the fixed buffer, so a long file name is not cut.
  return text + level.mFile;
}

// "best <measure>: level <n> (<value>)".
void PrintBest(std::ostream& out, const char* measure, const std::vector<CLevelResult>& levels,
               std::int32_t position, double value) {
  // The position indexes the vector and is not the level number: position 0 prints "level 3" when
  // the first entry is level 3.
  out << "best " << measure << ": level " << levels[position].mLevel << " (" << Decimal(value)
      << ")\n";
}

}  // namespace detail

// Heading, rows, then the best level by each measure.
void PrintScoreTable(std::ostream& out, const std::vector<CLevelResult>& levels, PROTOCOL protocol) {
  out << (protocol == protocol_simple
              ? "level  regions       PRI        VI  covering         P         R         F  file\n"
              : "level  regions       PRI  VI(bits)  covering         P         R         F  file\n");
  std::vector<CLevelScores> scores;
  for (const CLevelResult& level : levels) {
    out << detail::TableRow(level) << '\n';
    scores.push_back(level.mScores);
  }
  // With no levels only the heading is printed, because the lines below index scores at a best
  // position and so need at least one entry.
  if (levels.empty()) return;
  const CBestLevels best = FindBestLevels(scores);
  detail::PrintBest(out, "PRI", levels, best.mRandIndex, scores[best.mRandIndex].mRandIndex);
  detail::PrintBest(out, "VI", levels, best.mVariationOfInformation,
                    scores[best.mVariationOfInformation].mVariationOfInformation);
  detail::PrintBest(out, "covering", levels, best.mCovering, scores[best.mCovering].mCovering);
  detail::PrintBest(out, "F", levels, best.mFMeasure, scores[best.mFMeasure].mFMeasure);
}

// One heading, one row per level; the standard protocol's rows carry the
// pooled counts before the file.
void PrintScoreCsv(std::ostream& out, const std::vector<CLevelResult>& levels, PROTOCOL protocol) {
  bool scales = !levels.empty();
  // A single level without a scale drops the column for the whole table, so that each row keeps as
  // many fields as the heading. An empty table starts from false and gets no scale column.
  for (const CLevelResult& level : levels) scales = scales && level.mHasScale;
  out << "level,regions," << (scales ? "scale," : "")
      << (protocol == protocol_simple
              ? "pri,vi,covering,precision,recall,f,file\n"
              : "pri,vi_bits,covering,precision,recall,f,level_boundary,level_matched,"
                "truth_boundary,truth_matched,covering_sum,truth_area,file\n");
  for (const CLevelResult& level : levels) {
    const CLevelScores& s = level.mScores;
    out << level.mLevel << ',' << s.mRegionCount << ',';
    if (scales) out << Decimal(level.mScale) << ',';
    out << Decimal(s.mRandIndex) << ','
        << Decimal(s.mVariationOfInformation) << ',' << Decimal(s.mCovering) << ','
        << Decimal(s.mPrecision) << ',' << Decimal(s.mRecall) << ',' << Decimal(s.mFMeasure)
        << ',';
    // These six fields must keep the order of the standard heading above, between f and file.
    if (protocol == protocol_standard) {
      const CPooledCounts& c = s.mCounts;
      out << c.mLevelBoundary << ',' << c.mLevelMatched << ',' << c.mTruthBoundary << ','
          << c.mTruthMatched << ',' << Decimal(c.mCoveringSum) << ',' << c.mTruthArea << ',';
    }
    out << CsvField(level.mFile) << '\n';
  }
}

// The heading's lines, then the table.
void PrintEvaluation(std::ostream& out, const CReportHeading& heading, const std::vector<CLevelResult>& levels,
                     bool csv) {
  const PROTOCOL kind = heading.mProtocol.mKind;
  if (csv) {
    // Returns before the notes are written, so that the column heading is the first line of the
    // CSV.
    PrintScoreCsv(out, levels, kind);
    return;
  }
  for (const std::string& note : heading.mNotes) out << note << '\n';
  // The longer text has under 90 fixed characters and %g adds at most 13 for each of its two
  // numbers, so 160 bytes are enough.
  char matching[160];
  if (kind == protocol_simple)
    std::snprintf(matching, sizeof matching, "boundary tolerance: %g pixels", heading.mProtocol.mTolerance);
  else
    std::snprintf(matching, sizeof matching,
                  "protocol: standard, boundaries matched one to one within %g of the diagonal (%g pixels)",
                  heading.mProtocol.mMaxDistance,
                  MatchingReach(heading.mProtocol.mMaxDistance, heading.mWidth, heading.mHeight));
  out << "ground truths: " << heading.mTruthCount << ", " << heading.mWidth << " x " << heading.mHeight
      << " pixels\n"
      << matching << '\n';
  PrintScoreTable(out, levels, kind);
}

}  // namespace evaluation
